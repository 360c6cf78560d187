// Ring: each firing band throws 31 small bullets all round the boss, one of
// them straight at the ship.
#include <bit>
#include <cstdint>

#include "app/new_image_bullet.h"
#include "game/enemy_manager.h"
#include "game/patterns/bullet_pattern.h"
#include "game/patterns/pattern_support.h"
#include "game/shot.h"
#include "music/rise_tables.h"

namespace {

constexpr int kRingBullets = 31;
// Just under a full turn, so the first and last bullets stay one step apart
// on the far side.
constexpr float kRingWidth = 0.96774197f;
static_assert(std::bit_cast<uint32_t>(kRingWidth) == 0x3F77BDF0u);

void fireRing(EnemyManager& enemyManager, Player& player, Shot& enemyShots, int band) {
    const float aim = aimAngle(enemyManager, player);
    const Boss& boss = *enemyManager.boss;
    for (int k = 0; k < kRingBullets; ++k) {
        const float angle = (static_cast<float>(k) / 30.0f - 0.5f) * kRingWidth + aim;
        patterns::appendBullet(enemyShots, boss.getX(), boss.getY(), angle, 5.0f, BulletKind::Small, band, 0, band);
    }
}

}  // namespace

void patternRing(EnemyManager& enemyManager, Player& player, Shot& enemyShots, MusicManager&) {
    if (!enemyManager.boss) return;
    for (int b = 0; b < bandCount; ++b) {
        if (bandFires(enemyShots, b)) fireRing(enemyManager, player, enemyShots, b);
    }
}
