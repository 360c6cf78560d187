// One projectile of either side: a shot of the ship or a bullet of the boss's
// patterns. It moves along its direction, can spin its picture, is filed in a
// collision grid and hit-tested with the rotated runs of its sheet's first
// frame. Making one sounds its band's drum, once per volley.
#pragma once

#include <cstdint>
#include <memory>

#include "app/image_element.h"
#include "app/task.h"
#include "collision/mover.h"

class CellList;

class Bullet : public Task, public Mover {
public:
    static constexpr int kColourCount = ImageBulletElementEx::kFrames;

    // `angle` in turns (0 right, 0.25 down). `kind` picks the bullet sheet
    // (0..18) and `colour` its frame (0..7); a kind outside the sheets gives a
    // bullet without picture or hit shape, a colour outside the frames draws
    // nothing. `sound` indexes Sound::effect (0..5; anything else is silent)
    // and starts at creation unless that sound is already playing, so a
    // volley sounds its drum once.
    Bullet(float x, float y, float angle, float speed, int kind, int colour, int tag, int sound);
    ~Bullet() override;

    // One step without a grid (it always spins); whether the bullet stays
    // alive.
    bool update() override;
    // One step, then re-filed in `grid`; whether the bullet stays alive.
    bool updateInGrid(CellList& grid);
    void draw() override;

    float getX() const override { return x; }
    float getY() const override { return y; }
    // The drawing angle, so the hit runs turn exactly as the picture does.
    float getAngle() const override { return drawAngle; }
    Bullet* getMover() override { return this; }
    // The bullet a hit search found, seen as a bullet.
    Bullet* getBullet() { return getMover(); }
    std::shared_ptr<ImageBulletElementEx> getImageBulletElement() const override { return element; }

    float x = 0.0f;
    float y = 0.0f;
    float angle = 0.0f;      // direction of motion, turns
    float drawAngle = 0.0f;  // rotation of picture and hit shape, turns
    float speed = 0.0f;      // pixels per update
    int kind = 0;
    int colour = 0;
    int tag = 0;  // the pattern's own mark; 0 unless it says otherwise
    int age = 0;  // updates since creation
    int width = 0;   // one frame of the sheet
    int height = 0;
    uint8_t additive = 0;  // drawn with additive blending
    uint8_t spin = 0;      // drawAngle jumps 0.3 turn every third step
    int sound = -1;
    std::shared_ptr<ImageBulletElementEx> element;

private:
    bool step(bool spinning, CellList* grid);

    // The cosine and sine of the direction, kept while `angle` keeps the same
    // bits: most bullets fly straight, and the maths functions are the bulk
    // of a step.
    uint32_t stepAngleBits_ = 0;
    bool stepKnown_ = false;
    float stepCos_ = 1.0f;
    float stepSin_ = 0.0f;
    bool alive() const;
};

// A new bullet (the constructor's arguments), in memory beside the bullets
// made just before it: the lists are walked in the order bullets are made.
std::shared_ptr<Bullet> makeBullet(float x, float y, float angle, float speed, int kind, int colour, int tag, int sound);
