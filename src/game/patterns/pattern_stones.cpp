// Stones: every 200 fighting frames a giant spinning moon flies out and turns
// once towards the ship; each firing band drops a stone at a random place
// around the boss, and the waiting stones are launched at the ship one per
// frame, oldest first.
#include "app/new_image_bullet.h"
#include "game/enemy_manager.h"
#include "game/patterns/bullet_pattern.h"
#include "game/patterns/pattern_support.h"
#include "game/player.h"
#include "game/shot.h"
#include "music/rise_tables.h"
#include "platform/system.h"

namespace {

constexpr int kMoonInterval = 200;
constexpr double kMoonJitterWidth = 0.5;
// A moon turns once it is older than this; the tag marks it as turned.
constexpr int kMoonTurnAge = 80;
constexpr int kWaitingMoonTag = 0;
constexpr int kTurnedMoonTag = 1;
// A stone waits until it is older than this.
constexpr int kStoneWaitAge = 30;
constexpr float kStoneSpeed = 6.0f;

void launchMoon(EnemyManager& enemyManager, Player& player, Shot& enemyShots) {
    const float aim = aimAngle(enemyManager, player);
    const float angle = patterns::spreadAngle(aim, patterns::randomBracket(), kMoonJitterWidth);
    const Boss& boss = *enemyManager.boss;
    Bullet& moon = patterns::appendBullet(enemyShots, boss.getX(), boss.getY(), angle, 5.0f, BulletKind::Moon, 0,
                                          kWaitingMoonTag, -1);
    moon.spin = 1;
    moon.additive = 1;
}

// The oldest moon old enough to turn and not yet turned heads for the ship;
// its speed stays and it keeps spinning.
void turnMoon(Player& player, Shot& enemyShots) {
    for (const auto& bullet : enemyShots.bullets) {
        Bullet& moon = *bullet;
        if (moon.kind == BulletKind::Moon && moon.tag == kWaitingMoonTag && moon.age > kMoonTurnAge) {
            moon.angle = patterns::turnsTowards(moon.x, moon.y, player.getX(), player.getY());
            moon.tag = kTurnedMoonTag;
            return;
        }
    }
}

void dropStone(EnemyManager& enemyManager, Shot& enemyShots, int band) {
    const int r1 = platform::randomInt(100);
    const int r2 = platform::randomInt(1200);
    const Boss& boss = *enemyManager.boss;
    // Anywhere from 600 px left to 600 px right and 50 px up or down, not
    // held inside the field.
    const float x = boss.getX() + static_cast<float>(600 - r2);
    const float y = boss.getY() + static_cast<float>(50 - r1);
    patterns::appendBullet(enemyShots, x, y, 0.0f, 0.0f, BulletKind::SparkSmall, band, 0, band);
}

// The oldest resting stone that has waited long enough flies at the ship.
void launchStone(Player& player, Shot& enemyShots) {
    for (const auto& bullet : enemyShots.bullets) {
        Bullet& stone = *bullet;
        if (stone.kind == BulletKind::SparkSmall && stone.speed == 0.0f && stone.age > kStoneWaitAge) {
            stone.angle = patterns::turnsTowards(stone.x, stone.y, player.getX(), player.getY());
            stone.speed = kStoneSpeed;
            return;
        }
    }
}

}  // namespace

void patternStones(EnemyManager& enemyManager, Player& player, Shot& enemyShots, MusicManager&) {
    if (!enemyManager.boss) return;
    const int frame = enemyShots.frame;
    if (frame % kMoonInterval == 0) launchMoon(enemyManager, player, enemyShots);
    turnMoon(player, enemyShots);
    for (int b = 0; b < bandCount; ++b) {
        if (bandFires(enemyShots, b)) dropStone(enemyManager, enemyShots, b);
    }
    launchStone(player, enemyShots);
}
