// The boss's list in the bullet manager: moved, culled and adapted only while
// the boss fights, and cleared by a fresh list once its HP is gone.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/bullet.h"
#include "music/rise_tables.h"
#include "shots_support.h"

namespace {

using shotstest::Game;

class BossListTest : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_UNLESS_KIT();
    }
};

std::shared_ptr<Bullet> addBullet(Shot& shot, float x, float y, int tag) {
    auto bullet = std::make_shared<Bullet>(x, y, 0.25f, 1.0f, 0, 0, tag, -1);
    shot.bullets.push_back(bullet);
    return bullet;
}

std::vector<int> tags(const Shot& shot) {
    std::vector<int> result;
    for (const auto& bullet : shot.bullets) result.push_back(bullet->tag);
    return result;
}

}  // namespace

TEST_F(BossListTest, ReplacedOnlyWhenHpIsGoneAndBulletsAreInFlight) {
    struct Case {
        int hp;
        bool withBullet;
        bool replaced;
    };
    const Case cases[] = {
        {0, true, true},   {-2, true, true},  {1, true, false},
        {0, false, false}, {-2, false, false}, {1800, false, false},
    };
    for (const Case& c : cases) {
        Game game;
        game.boss().hp = c.hp;  // still in its entry: nothing of its list runs
        const std::shared_ptr<Shot> before = game.bulletManager->enemyShots;
        before->frame = 17;
        for (int b = 0; b < bandCount; ++b) before->thresholds[b] = b + 3;
        before->bandCounts[2] = 4;
        if (c.withBullet) addBullet(*before, 640, 200, 7);
        game.frame({});
        const std::shared_ptr<Shot>& after = game.bulletManager->enemyShots;
        SCOPED_TRACE(testing::Message() << "hp " << c.hp << (c.withBullet ? " with" : " without") << " bullets");
        if (c.replaced) {
            EXPECT_NE(after, before);
            EXPECT_TRUE(after->bullets.empty());
            EXPECT_EQ(after->frame, 0);
            for (int b = 0; b < bandCount; ++b) {
                EXPECT_EQ(after->thresholds[b], 0);
                EXPECT_EQ(after->bandCounts[b], 0);
            }
        } else {
            // The old list carries its thresholds and frame counter on into
            // the next phase.
            EXPECT_EQ(after, before);
            EXPECT_EQ(after->frame, 17);
            EXPECT_EQ(after->thresholds[4], 7);
            EXPECT_EQ(after->bandCounts[2], 4);
            EXPECT_EQ(after->bullets.size(), c.withBullet ? 1u : 0u);
            if (c.withBullet) {
                EXPECT_EQ(after->bullets.front()->age, 0) << "moved outside a fight";
            }
        }
    }
}

TEST_F(BossListTest, FightingFrameMovesCullsInPlaceAndCounts) {
    Game game;
    Boss& boss = game.boss();
    boss.state = BossState::Fighting;
    boss.hp = 1800;
    boss.pattern = 7;  // fires nothing
    Shot& shot = *game.bulletManager->enemyShots;
    // Outside the field, at the age at which that kills: tags 1 and 3 die,
    // 0, 2 and 4 stay in their order.
    for (int tag = 0; tag < 5; ++tag) {
        auto bullet = addBullet(shot, tag % 2 ? -500.0f : 640.0f, 300.0f, tag);
        bullet->age = 59;
    }
    // Every tracker at rest, so the thresholds seed at once (all flat: 0).
    game.frame({});
    EXPECT_EQ(tags(shot), (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(shot.frame, 1);
    EXPECT_FLOAT_EQ(shot.bullets.front()->y, 301.0f);
    for (int b = 0; b < bandCount; ++b) EXPECT_EQ(risePeakArm[b * bandWidth], 1) << "band " << b;
    EXPECT_EQ(risePeakArm[bandCount * bandWidth], 0) << "the last entries belong to no band";

    // Back in its entry, the boss's list stands still.
    boss.state = BossState::Intro;
    game.frame({});
    EXPECT_EQ(shot.frame, 1);
    EXPECT_FLOAT_EQ(shot.bullets.front()->y, 301.0f);
}

TEST_F(BossListTest, APatternsNewBulletsAreCountedInTheirOwnFrame) {
    Game game;
    Boss& boss = game.boss();
    boss.state = BossState::Fighting;
    boss.hp = 1800;
    boss.pattern = 1;  // the fan: seven bullets per volley, target 7
    Shot& shot = *game.bulletManager->enemyShots;
    shot.frame = 1;  // no adaptation in this frame
    shot.thresholds[3] = 4;
    riseCount[3 * bandWidth + 100] = 4;
    game.frame({});
    ASSERT_EQ(shot.bullets.size(), 7u);
    for (const auto& bullet : shot.bullets) {
        EXPECT_EQ(bullet->sound, 3);
        EXPECT_EQ(bullet->age, 1);
    }
    EXPECT_EQ(shot.bandCounts[3], 7);
    EXPECT_EQ(shot.thresholds[3], 4);
    EXPECT_EQ(shot.frame, 2);
}
