// Scatter: each firing band throws five barrier bullets at random angles
// within a quarter turn either side of the ship; the higher the band, the
// slower.
#include "app/new_image_bullet.h"
#include "game/enemy_manager.h"
#include "game/patterns/bullet_pattern.h"
#include "game/patterns/pattern_support.h"
#include "game/shot.h"
#include "music/rise_tables.h"

namespace {

constexpr int kScatterBullets = 5;
constexpr double kScatterWidth = 0.5;
constexpr float kScatterSpeed[bandCount] = {6.0f, 5.0f, 4.0f, 3.0f, 2.0f};

void fireScatter(EnemyManager& enemyManager, Player& player, Shot& enemyShots, int band) {
    const float aim = aimAngle(enemyManager, player);
    const Boss& boss = *enemyManager.boss;
    for (int k = 0; k < kScatterBullets; ++k) {
        // Drawn before the boss is read, one draw per bullet in order.
        const float bracket = patterns::randomBracket();
        const float angle = patterns::spreadAngle(aim, bracket, kScatterWidth);
        patterns::appendBullet(enemyShots, boss.getX(), boss.getY(), angle, kScatterSpeed[band], BulletKind::Barrier,
                               band, 0, band);
    }
}

}  // namespace

void patternScatter(EnemyManager& enemyManager, Player& player, Shot& enemyShots, MusicManager&) {
    if (!enemyManager.boss) return;
    for (int b = 0; b < bandCount; ++b) {
        if (bandFires(enemyShots, b)) fireScatter(enemyManager, player, enemyShots, b);
    }
}
