// NewOut, the game's collision world: hits on the ship and on the boss, with
// the actor tests' pictures and sounds.
#include <gtest/gtest.h>

#include <memory>

#include "app/sound.h"
#include "game/boss.h"
#include "game/bullet.h"
#include "game/bullet_manager.h"
#include "game/enemy_manager.h"
#include "game/new_out.h"
#include "game/player.h"
#include "game/shot.h"
#include "platform/sound.h"
#include "support/actor_fixtures.h"

namespace {

// Registered during static initialisation, so the actor kit's pictures and sounds, among them the
// boss-hit effect, are loaded before any test runs.
[[maybe_unused]] const ::testing::Environment* const environment = testsupport::kitEnvironment(actortest::kitSetup());

// One game's actors, the collision world made first so that it goes last.
struct Fight {
    // The boss is updated until it fights, with no bound on the loop. Then the boss and the ship
    // are filed in their grids, so findHit can see them from the first test step.
    Fight() {
        enemies.boss = std::make_shared<Boss>(640.0f, -100.0f);
        while (enemies.boss->state != BossState::Fighting) enemies.boss->update();
        enemies.boss->updateCell(world.bossGrid);
        player.updateCell(world.playerGrid);
    }

    // A still enemy bullet is held in the enemy list and filed in the ship's grid, where
    // player.findHit searches. The returned pointer is an extra reference held by the test.
    std::shared_ptr<Bullet> enemyBullet(float x, float y) {
        auto bullet = std::make_shared<Bullet>(x, y, 0.25f, 0.0f, 0, 0, 0, -1);
        bullets.enemyShots->bullets.push_back(bullet);
        bullet->updateCell(world.playerGrid);
        return bullet;
    }
    // A still player shot goes into the player list and the boss's grid, the pair that
    // boss.findHit and onBossHit work on.
    std::shared_ptr<Bullet> playerShot(float x, float y) {
        auto shot = std::make_shared<Bullet>(x, y, 0.75f, 0.0f, 0, 0, 0, -1);
        bullets.playerShots->bullets.push_back(shot);
        shot->updateCell(world.bossGrid);
        return shot;
    }

    NewOut world;
    Player player;
    EnemyManager enemies;
    BulletManager bullets;
};

// The game's boss-hit loop: search, handle, search again until nothing is
// found or the handler removes nothing.
int bossHitLoop(Fight& fight, int limit) {
    int handled = 0;
    // The limit bounds the loop in case a search keeps finding the same mover. The return value
    // counts the handler calls that removed something.
    while (handled < limit) {
        Mover* hit = fight.enemies.boss->findHit(fight.world.bossGrid);
        if (!hit || !NewOut::onBossHit(fight.bullets, fight.enemies, hit)) break;
        ++handled;
    }
    return handled;
}

}  // namespace

TEST(NewOutTest, APlayerHitCostsALifeAndRemovesTheBullet) {
    Fight fight;
    // Two bullets two pixels apart both lie on the ship, yet one search finds only one of them.
    auto first = fight.enemyBullet(640.0f, 768.0f);
    auto second = fight.enemyBullet(642.0f, 768.0f);
    Mover* hit = fight.player.findHit(fight.world.playerGrid);
    ASSERT_NE(hit, nullptr);
    // The bullet's pointer is kept so the test can check that the removed bullet, and not the
    // other one, is gone from the list.
    Bullet* hitBullet = static_cast<Bullet*>(hit);  // known here: both entries are bullets
    EXPECT_TRUE(NewOut::onPlayerHit(fight.bullets, fight.player, hit));
    EXPECT_EQ(fight.player.stock, 1);
    EXPECT_EQ(fight.player.respawning, 1);
    EXPECT_EQ(fight.player.framesSinceHit, 0);
    // Only the one found is removed.
    ASSERT_EQ(fight.bullets.enemyShots->bullets.size(), 1u);
    EXPECT_NE(fight.bullets.enemyShots->bullets.front().get(), hitBullet);
    // Once the test drops its own references, a use count of 1 shows that the list alone owns the
    // bullet that remains.
    first.reset();
    second.reset();
    EXPECT_EQ(fight.bullets.enemyShots->bullets.front().use_count(), 1);
}

TEST(NewOutTest, AHitWhileInvincibleOnlyRemovesTheBullet) {
    Fight fight;
    fight.player.invincibleTimer = 5;
    fight.player.framesSinceHit = 40;
    fight.enemyBullet(640.0f, 768.0f);
    Mover* hit = fight.player.findHit(fight.world.playerGrid);
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(NewOut::onPlayerHit(fight.bullets, fight.player, hit));
    // Stock, respawn state and timers are unchanged: while invincibleTimer is above zero the hit
    // only takes the bullet away.
    EXPECT_EQ(fight.player.stock, 2);
    EXPECT_EQ(fight.player.respawning, 0);
    EXPECT_EQ(fight.player.framesSinceHit, 40);
    EXPECT_EQ(fight.player.invincibleTimer, 5);
    EXPECT_TRUE(fight.bullets.enemyShots->bullets.empty());
    EXPECT_EQ(fight.player.findHit(fight.world.playerGrid), nullptr);  // gone from the grid too
}

TEST(NewOutTest, TheLastLifeGoesToMinusOne) {
    Fight fight;
    fight.player.stock = 0;
    fight.enemyBullet(640.0f, 768.0f);
    EXPECT_TRUE(NewOut::onPlayerHit(fight.bullets, fight.player, fight.player.findHit(fight.world.playerGrid)));
    EXPECT_EQ(fight.player.stock, -1);
}

TEST(NewOutTest, ThreeShotsOnTheBossTakeSixHpAndRestartTheHitSoundEachTime) {
    Fight fight;
    // effect[5] is the hit sound. Stopping it first means the first hit starts it from silence,
    // which is why k == 0 counts as a restart.
    const int hitSound = Sound::getInstance().effect[5];
    ASSERT_NE(hitSound, -1);
    platform::stopSound(hitSound);
    const float bossY = fight.enemies.boss->y;
    // Shots at x = 630, 640 and 650 on the boss's row are hits. The fourth, at y = 700, must
    // survive all three hits.
    for (int k = 0; k < 3; ++k) fight.playerShot(630.0f + 10 * k, bossY);
    auto missing = fight.playerShot(640.0f, 700.0f);  // far from the boss

    int restarts = 0;
    for (int k = 0; k < 3; ++k) {
        Mover* hit = fight.enemies.boss->findHit(fight.world.bossGrid);
        ASSERT_NE(hit, nullptr);
        // After 20 ms a sound that is still playing has a position; a drop of more than 10 ms from
        // before to after shows a restart and not a sound left running.
        actortest::advanceClock(20);  // the sound has run a little since the last hit
        const double before = platform::isSoundPlaying(hitSound) == 1 ? actortest::playedMilliseconds(hitSound) : 0.0;
        EXPECT_TRUE(NewOut::onBossHit(fight.bullets, fight.enemies, hit));
        EXPECT_EQ(platform::isSoundPlaying(hitSound), 1);
        const double after = actortest::playedMilliseconds(hitSound);
        EXPECT_NEAR(after, 0.0, 1.0);
        if (k == 0 || before > after + 10) ++restarts;
    }
    EXPECT_EQ(restarts, 3);
    // Each shot takes 2 hp: 1800 - 3 x 2 = 1794.
    EXPECT_EQ(fight.enemies.boss->hp, 1800 - 6);
    ASSERT_EQ(fight.bullets.playerShots->bullets.size(), 1u);
    EXPECT_EQ(fight.bullets.playerShots->bullets.front(), missing);
    EXPECT_EQ(fight.enemies.boss->findHit(fight.world.bossGrid), nullptr);
}

TEST(NewOutTest, TheBossHitLoopHandlesEveryShotOfTheFrame) {
    Fight fight;
    const float bossY = fight.enemies.boss->y;
    // Five shots at x = 630 to 650 in steps of 5, each taking 2 hp, give 1800 - 10 = 1790.
    for (int k = 0; k < 5; ++k) fight.playerShot(630.0f + 5 * k, bossY);
    EXPECT_EQ(bossHitLoop(fight, 100), 5);
    EXPECT_EQ(fight.enemies.boss->hp, 1790);
    EXPECT_TRUE(fight.bullets.playerShots->bullets.empty());
}

TEST(NewOutTest, AShotDuringTheEntryTakesHpBelowZero) {
    NewOut world;
    EnemyManager enemies;
    BulletManager bullets;
    // This boss is never updated and never filed in a grid, and the shot is passed in directly.
    // The expected -2 means a boss that is not yet fighting starts at 0 hp, and the hit still
    // counts.
    enemies.boss = std::make_shared<Boss>(640.0f, 200.0f);
    auto shot = std::make_shared<Bullet>(640.0f, 200.0f, 0.75f, 0.0f, 0, 0, 0, -1);
    bullets.playerShots->bullets.push_back(shot);
    EXPECT_TRUE(NewOut::onBossHit(bullets, enemies, shot.get()));
    EXPECT_EQ(enemies.boss->hp, -2);
}

TEST(NewOutTest, EmptyListsChangeNothing) {
    Fight fight;
    // The stray bullet is in neither list, so both handlers report false and change nothing.
    auto stray = std::make_shared<Bullet>(640.0f, 768.0f, 0.0f, 0.0f, 0, 0, 0, -1);
    EXPECT_FALSE(NewOut::onPlayerHit(fight.bullets, fight.player, stray.get()));
    EXPECT_FALSE(NewOut::onBossHit(fight.bullets, fight.enemies, stray.get()));
    EXPECT_EQ(fight.player.stock, 2);
    EXPECT_EQ(fight.player.respawning, 0);
    EXPECT_EQ(fight.enemies.boss->hp, 1800);
}

TEST(NewOutTest, AMoverOfNoEntryChangesNothing) {
    Fight fight;
    auto kept = fight.enemyBullet(100.0f, 100.0f);
    // The kept bullet and the shot are far apart, so only list membership decides what each
    // handler accepts.
    auto shot = fight.playerShot(100.0f, 900.0f);
    // Neither the ship, nor the boss, nor a bullet of the other list, nor a
    // bullet of no list is an entry: nothing is removed, nothing is cast.
    for (Mover* notAnEntry : {static_cast<Mover*>(&fight.player), static_cast<Mover*>(fight.enemies.boss.get()),
                              static_cast<Mover*>(shot.get())}) {
        EXPECT_FALSE(NewOut::onPlayerHit(fight.bullets, fight.player, notAnEntry));
    }
    for (Mover* notAnEntry : {static_cast<Mover*>(&fight.player), static_cast<Mover*>(fight.enemies.boss.get()),
                              static_cast<Mover*>(kept.get())}) {
        EXPECT_FALSE(NewOut::onBossHit(fight.bullets, fight.enemies, notAnEntry));
    }
    // A null mover is reported as no entry, like the cases above.
    EXPECT_FALSE(NewOut::onPlayerHit(fight.bullets, fight.player, nullptr));
    EXPECT_EQ(fight.player.stock, 2);
    EXPECT_EQ(fight.enemies.boss->hp, 1800);
    EXPECT_EQ(fight.bullets.enemyShots->bullets.size(), 1u);
    EXPECT_EQ(fight.bullets.playerShots->bullets.size(), 1u);
}

TEST(NewOutTest, TheBossHitLoopStopsWhenTheShotFoundIsNoEntry) {
    Fight fight;
    // A bullet filed in the boss's grid that its list does not hold: the
    // search finds it every time, and only the handler's report ends the loop.
    auto stray = std::make_shared<Bullet>(640.0f, fight.enemies.boss->y, 0.75f, 0.0f, 0, 0, 0, -1);
    // The stray bullet is filed in the grid but held in no list, so the search finds it every
    // time.
    stray->updateCell(fight.world.bossGrid);
    ASSERT_EQ(fight.enemies.boss->findHit(fight.world.bossGrid), stray.get());
    // The handler's first false ends the loop at 0; without that report, only the limit of 1000
    // would stop it.
    EXPECT_EQ(bossHitLoop(fight, 1000), 0);
    EXPECT_EQ(fight.enemies.boss->hp, 1800);
}
