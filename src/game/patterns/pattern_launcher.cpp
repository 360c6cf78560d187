// Launcher: at the start of the boss's list five seeds leave the boss in a fan
// around the ship and slow down in steps until they rest 200 px out. From then
// on every firing of a band plants a launcher on that band's seed, and each
// launcher streams one bullet a frame at the ship for 20 frames.
#include <cmath>
#include <iterator>

#include "app/new_image_bullet.h"
#include "game/enemy_manager.h"
#include "game/patterns/bullet_pattern.h"
#include "game/patterns/pattern_support.h"
#include "game/player.h"
#include "game/shot.h"
#include "music/rise_tables.h"

namespace {

// Roles of the pattern's bullets: seeds carry their band (0..4).
constexpr int kLauncherTag = 10;
constexpr int kStreamTag = 11;
// A launcher streams at ages 0..19 and is gone at 20.
constexpr int kStreamLength = 20;
// Seeds lose speed every this many frames: 4, 3, 2, 1, then rest.
constexpr int kSlowingInterval = 20;

// truncate(speed − 0.5) as a float: 4.5 → 4 → 3 → 2 → 1 → 0, then 0 for
// ever. Truncated in double so that no speed overflows an integer; a zero is
// stored as +0.
float slowedSpeed(float speed) {
    const double slowed = std::trunc(static_cast<double>(speed) - 0.5);
    return slowed == 0.0 ? 0.0f : static_cast<float>(slowed);
}

void launchSeeds(EnemyManager& enemyManager, Player& player, Shot& enemyShots) {
    const Boss& boss = *enemyManager.boss;
    for (int h = 0; h < bandCount; ++h) {
        const float aim = aimAngle(enemyManager, player);
        const float angle = aim + (static_cast<float>(h) * 0.25f - 0.5f) * 0.8f;
        patterns::appendBullet(enemyShots, boss.getX(), boss.getY(), angle, 4.5f, BulletKind::Small, h, h, h);
    }
}

void slowSeeds(Shot& enemyShots) {
    for (const auto& bullet : enemyShots.bullets) {
        if (bullet->tag == kLauncherTag || bullet->tag == kStreamTag) continue;
        // Negative and NaN speeds are left alone.
        if (bullet->speed >= 0.0f) bullet->speed = slowedSpeed(bullet->speed);
    }
}

// The oldest bullet of band `band` that has come to rest.
Bullet* restingSeed(Shot& enemyShots, int band) {
    for (const auto& bullet : enemyShots.bullets) {
        if (bullet->tag == band && bullet->speed == 0.0f) return bullet.get();
    }
    return nullptr;
}

void plantLauncher(Player& player, Shot& enemyShots, int band) {
    const Bullet* seed = restingSeed(enemyShots, band);
    if (!seed) return;
    // Aimed from the seed, not from the boss.
    const float angle = patterns::turnsTowards(seed->x, seed->y, player.getX(), player.getY());
    patterns::appendBullet(enemyShots, seed->x, seed->y, angle, 0.0f, BulletKind::Small, band, kLauncherTag, band);
}

void streamFromLaunchers(Shot& enemyShots) {
    auto& bullets = enemyShots.bullets;
    // Appends stream bullets at the back and erases spent launchers while it
    // walks: the walk runs to the live end, so launchers planted this call
    // stream now, and the stream bullets just appended are passed over.
    for (auto it = bullets.begin(); it != bullets.end();) {
        Bullet& launcher = **it;
        if (launcher.tag != kLauncherTag) {
            ++it;
            continue;
        }
        if (launcher.age >= kStreamLength) {
            it = bullets.erase(it);
            continue;
        }
        // The launcher's picture is turned a quarter past its direction.
        const float angle = static_cast<float>(static_cast<double>(launcher.getAngle()) - 0.25);
        Bullet& stream = patterns::appendBullet(enemyShots, launcher.x, launcher.y, angle, 6.0f, BulletKind::Small,
                                                launcher.colour, kStreamTag, -1);
        stream.additive = 1;
        ++it;
    }
}

}  // namespace

void patternLauncher(EnemyManager& enemyManager, Player& player, Shot& enemyShots, MusicManager&) {
    if (!enemyManager.boss) return;
    const int frame = enemyShots.frame;
    if (frame == 0) launchSeeds(enemyManager, player, enemyShots);
    if (frame % kSlowingInterval == 0) slowSeeds(enemyShots);
    for (int b = 0; b < bandCount; ++b) {
        if (bandFires(enemyShots, b)) plantLauncher(player, enemyShots, b);
    }
    streamFromLaunchers(enemyShots);
}
