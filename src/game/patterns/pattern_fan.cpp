// Fan: each firing band throws seven small bullets evenly over a width
// centred on the ship; the higher the band, the wider and slower.
#include "app/new_image_bullet.h"
#include "game/enemy_manager.h"
#include "game/patterns/bullet_pattern.h"
#include "game/patterns/pattern_support.h"
#include "game/shot.h"
#include "music/rise_tables.h"

namespace {

constexpr int kFanBullets = 7;
constexpr double kFanWidth[bandCount] = {0.1, 0.2, 0.3, 0.4, 0.5};
constexpr float kFanSpeed[bandCount] = {6.0f, 5.5f, 5.0f, 4.5f, 4.0f};

void fireFan(EnemyManager& enemyManager, Player& player, Shot& enemyShots, int band) {
    const float aim = aimAngle(enemyManager, player);
    const Boss& boss = *enemyManager.boss;
    for (int k = 0; k < kFanBullets; ++k) {
        const float bracket = static_cast<float>(k) / 6.0f - 0.5f;
        const float angle = patterns::spreadAngle(aim, bracket, kFanWidth[band]);
        patterns::appendBullet(enemyShots, boss.getX(), boss.getY(), angle, kFanSpeed[band], BulletKind::Small, band,
                               0, band);
    }
}

}  // namespace

void patternFan(EnemyManager& enemyManager, Player& player, Shot& enemyShots, MusicManager&) {
    if (!enemyManager.boss) return;
    for (int b = 0; b < bandCount; ++b) {
        if (bandFires(enemyShots, b)) fireFan(enemyManager, player, enemyShots, b);
    }
}
