// Spread: each firing band fans its bullets over half a turn centred on the
// ship, both ends included; the higher the band, the fewer, slower and (in
// the top two bands) larger they are.
#include "app/new_image_bullet.h"
#include "game/enemy_manager.h"
#include "game/patterns/bullet_pattern.h"
#include "game/patterns/pattern_support.h"
#include "game/shot.h"
#include "music/rise_tables.h"

namespace {

constexpr double kSpreadWidth = 0.5;
constexpr int kSpreadBullets[bandCount] = {32, 16, 8, 4, 3};
constexpr float kSpreadSpeed[bandCount] = {4.5f, 4.0f, 3.5f, 3.0f, 2.5f};
constexpr int kSpreadKind[bandCount] = {BulletKind::Small, BulletKind::Small, BulletKind::Small, BulletKind::Tama,
                                        BulletKind::Tama};

void fireSpread(EnemyManager& enemyManager, Player& player, Shot& enemyShots, int band) {
    const float aim = aimAngle(enemyManager, player);
    const Boss& boss = *enemyManager.boss;
    const int count = kSpreadBullets[band];
    const float lastIndex = static_cast<float>(count - 1);
    for (int k = 0; k < count; ++k) {
        const float bracket = static_cast<float>(k) / lastIndex - 0.5f;
        const float angle = patterns::spreadAngle(aim, bracket, kSpreadWidth);
        patterns::appendBullet(enemyShots, boss.getX(), boss.getY(), angle, kSpreadSpeed[band], kSpreadKind[band],
                               band, 0, band);
    }
}

}  // namespace

void patternSpread(EnemyManager& enemyManager, Player& player, Shot& enemyShots, MusicManager&) {
    if (!enemyManager.boss) return;
    for (int b = 0; b < bandCount; ++b) {
        if (bandFires(enemyShots, b)) fireSpread(enemyManager, player, enemyShots, b);
    }
}
