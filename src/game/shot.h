// A list of bullets in flight: the player's shots or the boss's bullets. The
// boss's list also keeps the five band thresholds that decide when the song
// fires a volley, and the counters that adapt them.
#pragma once

#include <list>
#include <memory>

#include "app/task.h"
#include "collision/block_pool.h"
#include "music/rise_tables.h"

class Bullet;
class EnemyManager;
class MusicManager;

// Bullets in creation order. The list's own nodes come from the pools like
// the bullets, so a walk over the list reads its nodes in the order they
// were made instead of jumping across the heap.
using BulletList = std::list<std::shared_ptr<Bullet>, BlockPoolAllocator<std::shared_ptr<Bullet>>>;

class Shot : public Task {
public:
    Shot() = default;
    // Releasing the bullets unlinks them from their grid, so the grids must
    // outlive every Shot.
    ~Shot() override = default;

    // Moves every bullet without a grid, drops the dead, counts the update.
    // Always true; the game moves its lists through the bullet manager.
    bool update() override;
    // Front first, so later bullets lie on top.
    void draw() override;

    // Seeds, waits for and adapts the band thresholds of the boss's list;
    // once per fighting frame, after its bullets moved and before `frame`
    // advances.
    void adaptBands(MusicManager& musicManager, EnemyManager& enemyManager);
    // The same, with this frame's new bullets per band already counted: the
    // bullet manager counts them while it moves the list, which spares a
    // second walk over thousands of bullets.
    void adaptBands(EnemyManager& enemyManager, const int (&newPerBand)[bandCount]);

    // Updates of this list since it was made.
    int frame = 0;
    // Per band: 0 unset, -1 waiting for the band's trackers, above 0 the rise
    // count that fires the band.
    int thresholds[bandCount] = {};
    // New bullets carrying each band's drum since the band last adapted.
    int bandCounts[bandCount] = {};
    // In creation order; new bullets go at the back.
    BulletList bullets;
};

// Counts `bullet` in `newPerBand` when it is new this frame: the pattern ran
// before the bullets moved once, so exactly the bullets of age 1 are new, and
// a band's bullets carry its drum.
void countNewBullet(const Bullet& bullet, int (&newPerBand)[bandCount]);

// New bullets per 30 fighting frames that band `band` aims for under the
// boss's current pattern.
int bandTarget(EnemyManager& enemyManager, int band);
