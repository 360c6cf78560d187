// Triple: only the lowest band fires, three sparks of speeds 3, 4 and 5
// within a twentieth of a turn of the ship, tagged 1, 2 and 3 in that order.
#include "app/new_image_bullet.h"
#include "game/enemy_manager.h"
#include "game/patterns/bullet_pattern.h"
#include "game/patterns/pattern_support.h"
#include "game/shot.h"

namespace {

constexpr double kTripleWidth = 0.1;

void fireTriple(EnemyManager& enemyManager, Player& player, Shot& enemyShots) {
    const float aim = aimAngle(enemyManager, player);
    const Boss& boss = *enemyManager.boss;
    for (int i = 3; i <= 5; ++i) {
        // Drawn before the boss is read, one draw per bullet in order.
        const float bracket = patterns::randomBracket();
        const float angle = patterns::spreadAngle(aim, bracket, kTripleWidth);
        patterns::appendBullet(enemyShots, boss.getX(), boss.getY(), angle, static_cast<float>(i),
                               BulletKind::SparkSmall, 0, i - 2, 0);
    }
}

}  // namespace

void patternTriple(EnemyManager& enemyManager, Player& player, Shot& enemyShots, MusicManager&) {
    if (!enemyManager.boss) return;
    // The other bands are never looked at.
    if (bandFires(enemyShots, 0)) fireTriple(enemyManager, player, enemyShots);
}
