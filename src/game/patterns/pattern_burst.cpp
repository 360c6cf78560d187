// Burst: each firing band sends one big, slow bullet roughly at the ship; a
// big bullet that comes within 200 px of the ship bursts at once into six
// small ones.
#include "app/new_image_bullet.h"
#include "game/enemy_manager.h"
#include "game/patterns/bullet_pattern.h"
#include "game/patterns/pattern_support.h"
#include "game/player.h"
#include "game/shot.h"
#include "music/rise_tables.h"

namespace {

constexpr int kBigTag = 0;
constexpr int kBurstTag = 1;
constexpr double kBigJitterWidth = 0.4;
constexpr float kBurstRadius = 200.0f;
constexpr int kBurstBullets = 6;
// Five sixths of a turn over the six bullets: 60 degrees apart, with the aim
// halfway between the middle two.
constexpr float kBurstWidth = 0.8333333f;

void fireBig(EnemyManager& enemyManager, Player& player, Shot& enemyShots, int band) {
    const float aim = aimAngle(enemyManager, player);
    const float angle = patterns::spreadAngle(aim, patterns::randomBracket(), kBigJitterWidth);
    const Boss& boss = *enemyManager.boss;
    patterns::appendBullet(enemyShots, boss.getX(), boss.getY(), angle, 3.0f, BulletKind::Tama, band, kBigTag, band);
}

// Six silent small bullets at the big one, turned by the boss's aim at the
// ship, whatever way the big bullet flew.
void burst(EnemyManager& enemyManager, Player& player, Shot& enemyShots, const Bullet& big) {
    const float aim = aimAngle(enemyManager, player);
    const float x = big.x;
    const float y = big.y;
    for (int e = 0; e < kBurstBullets; ++e) {
        const float angle = (static_cast<float>(e) / 5.0f - 0.5f) * kBurstWidth + aim;
        patterns::appendBullet(enemyShots, x, y, angle, 2.0f, BulletKind::Small, 0, kBurstTag, -1);
    }
}

void burstNearShip(EnemyManager& enemyManager, Player& player, Shot& enemyShots) {
    auto& bullets = enemyShots.bullets;
    // Appends burst bullets at the back and erases the big bullets that burst
    // while it walks: the walk runs to the live end, so this call's big
    // bullets are tested too, and the burst bullets just appended are passed
    // over.
    for (auto it = bullets.begin(); it != bullets.end();) {
        const Bullet& big = **it;
        if (big.tag != kBigTag) {
            ++it;
            continue;
        }
        // Exactly 200 px away does not burst.
        if (patterns::distanceBetween(big.x, big.y, player.getX(), player.getY()) < kBurstRadius) {
            burst(enemyManager, player, enemyShots, big);
            it = bullets.erase(it);
            continue;
        }
        ++it;
    }
}

}  // namespace

void patternBurst(EnemyManager& enemyManager, Player& player, Shot& enemyShots, MusicManager&) {
    if (!enemyManager.boss) return;
    for (int b = 0; b < bandCount; ++b) {
        if (bandFires(enemyShots, b)) fireBig(enemyManager, player, enemyShots, b);
    }
    burstNearShip(enemyManager, player, enemyShots);
}
