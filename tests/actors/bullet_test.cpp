/*
 * Tests the bullet actor: what it takes from its kind's sheet when built, its per-step motion
 * compared exactly with a restated float formula, the spin of its draw angle, its lifetime and the
 * field edges, lookups with an unknown kind or colour, the drum sound of a volley, and the
 * orientation and blend mode of its drawing. Motion is driven through updateInGrid, which files
 * the bullet in a CellList, or through update, which uses no grid. The sound and screen keep their
 * state from one test to the next, so the fixtures below stop every effect or clear the screen
 * before each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "support/actor_fixtures.h"
#include "app/new_image_bullet.h"
#include "app/sound.h"
#include "collision/cell_list.h"
#include "game/bullet.h"
#include "platform/graphics.h"
#include "platform/kit.h"
#include "platform/sound.h"

using actortest::argb;
using actortest::channel;
using actortest::pixelAt;

namespace {

// The angle is in turns. It is scaled to radians in float, the cosine is taken in double and
// rounded back to float, and only then is it multiplied by the speed, so that EXPECT_EQ can
// compare exactly. At angle 0.25 the cosine is close to zero but not exactly zero, which is why
// the downward case below uses EXPECT_NEAR on x.
float expectedStepX(float x, float angle, float speed) {
    const float a = angle * 3.1415927f * 2;
    return x + static_cast<float>(std::cos(static_cast<double>(a))) * speed;
}
// The same float and double roundings as the x step, with the sine.
float expectedStepY(float y, float angle, float speed) {
    const float a = angle * 3.1415927f * 2;
    return y + static_cast<float>(std::sin(static_cast<double>(a))) * speed;
}

}  // namespace

TEST(BulletTest, TakesItsSheetAndTurnsItAQuarterAlongTheMotion) {
    // The arguments are x, y, angle, speed, kind, colour, tag and sound; -1 as the sound plays
    // nothing.
    Bullet bullet(100.0f, 50.0f, 0.1f, 3.0f, BulletKind::Kome, 4, 7, -1);
    EXPECT_EQ(bullet.width, 18);
    EXPECT_EQ(bullet.height, 31);
    EXPECT_EQ(bullet.radius, 17.0f);
    EXPECT_EQ(bullet.x, 100.0f);
    EXPECT_EQ(bullet.Point::x, 100);
    EXPECT_EQ(bullet.tag, 7);
    EXPECT_EQ(bullet.age, 0);
    // The draw angle is the motion angle plus a quarter turn, summed in double and rounded once to
    // float.
    EXPECT_EQ(bullet.drawAngle, static_cast<float>(static_cast<double>(0.1f) + 0.25));
    EXPECT_EQ(bullet.getAngle(), bullet.drawAngle);
    EXPECT_EQ(bullet.element, NewImageBullet::getInstance().bullets[BulletKind::Kome]);
    EXPECT_EQ(bullet.getImageBulletElement(), bullet.element);
    // The bullet is reached through its Mover base, and getMover returns that same object.
    Mover* asMover = &bullet;
    EXPECT_EQ(asMover->getMover(), asMover);
    EXPECT_EQ(bullet.getBullet(), &bullet);
}

// Many steps at random angles, speeds and places, against the step as the
// game states it, one rounding after another: an error of one ulp in a step
// would grow over a bullet's flight.
TEST(BulletTest, ManyRandomStepsStayInSinglePrecision) {
    CellList grid;
    // A fixed seed makes any failing angle, speed and step reproducible.
    std::mt19937 random(20261214u);
    std::uniform_real_distribution<float> turn(-1.0f, 1.0f), speed(0.5f, 20.0f), across(0.0f, 1280.0f),
        down(0.0f, 960.0f);
    // There are 200 runs of 50 steps each; ASSERT_EQ stops a run at the first step that drifts.
    for (int run = 0; run < 200; ++run) {
        const float angle = turn(random), v = speed(random);
        float x = across(random), y = down(random);
        Bullet bullet(x, y, angle, v, 0, 0, 0, -1);
        for (int step = 0; step < 50; ++step) {
            bullet.updateInGrid(grid);
            x = expectedStepX(x, angle, v);
            y = expectedStepY(y, angle, v);
            ASSERT_EQ(bullet.x, x) << "angle " << angle << " speed " << v << " step " << step;
            ASSERT_EQ(bullet.y, y) << "angle " << angle << " speed " << v << " step " << step;
        }
    }
}

TEST(BulletTest, StepsAlongItsAngleInSinglePrecision) {
    CellList grid;
    struct Case {
        float x, y, angle, speed;
    };
    // The cases are down, up at high speed, two odd angles (one negative) and zero speed, where
    // the position must not change.
    const Case cases[] = {
        {640.0f, 200.0f, 0.25f, 5.0f},  // straight down
        {640.0f, 200.0f, 0.75f, 20.0f},
        {300.0f, 300.0f, 0.137f, 4.5f},
        {300.0f, 300.0f, -0.31f, 2.0f},
        {500.0f, 500.0f, 0.5f, 0.0f},
    };
    for (const Case& c : cases) {
        Bullet bullet(c.x, c.y, c.angle, c.speed, 0, 0, 0, -1);
        float x = c.x;
        float y = c.y;
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(bullet.updateInGrid(grid));
            x = expectedStepX(x, c.angle, c.speed);
            y = expectedStepY(y, c.angle, c.speed);
            EXPECT_EQ(bullet.x, x) << c.angle;
            EXPECT_EQ(bullet.y, y) << c.angle;
            // The integer Point::x follows the float x, truncated toward zero.
            EXPECT_EQ(bullet.Point::x, static_cast<int>(x));
        }
        // The age is the number of updates, three here.
        EXPECT_EQ(bullet.age, 3);
    }
    Bullet down(640.0f, 200.0f, 0.25f, 5.0f, 0, 0, 0, -1);
    down.updateInGrid(grid);
    EXPECT_NEAR(down.x, 640.0f, 1e-4);
    EXPECT_EQ(down.y, 205.0f);
    // Filed in the grid it was stepped with.
    EXPECT_NE(down.cell->next, down.cell.get());
}

TEST(BulletTest, SpinJumpsThreeTenthsOfATurnEveryThirdStep) {
    CellList grid;
    Bullet spinning(640.0f, 480.0f, 0.25f, 0.0f, 0, 0, 0, -1);
    spinning.spin = 1;
    Bullet still(640.0f, 480.0f, 0.25f, 0.0f, 0, 0, 0, -1);
    Bullet gridless(640.0f, 480.0f, 0.25f, 0.0f, 0, 0, 0, -1);  // update() always spins
    std::vector<float> angles;
    for (int step = 0; step < 60; ++step) {
        spinning.updateInGrid(grid);
        still.updateInGrid(grid);
        gridless.update();
        if (step % 3 == 0) angles.push_back(spinning.drawAngle);
        EXPECT_EQ(gridless.drawAngle, spinning.drawAngle) << step;
        EXPECT_EQ(still.drawAngle, 0.5f);
    }
    // Each sample is 0.3 of a turn after the last, wrapped into [0, 1); for example, 0.9 + 0.3
    // gives 0.2. The pattern repeats every 10 samples, which is 30 steps, so the 20 samples taken
    // over 60 steps are checked against it with i % 10.
    const double expected[] = {0, 0.3, 0.6, 0.9, 0.2, 0.5, 0.8, 0.1, 0.4, 0.7};
    ASSERT_EQ(angles.size(), 20u);
    for (std::size_t i = 0; i < angles.size(); ++i) EXPECT_EQ(angles[i], static_cast<float>(expected[i % 10])) << i;
}

TEST(BulletTest, LivesItsFirst59StepsWhereverItIs) {
    Bullet outside(-500.0f, -500.0f, 0.0f, 0.0f, 0, 0, 0, -1);
    // The position is never checked during the first 59 updates, even at (-500, -500); the 60th
    // update finds the bullet outside and returns false.
    for (int i = 1; i < 60; ++i) EXPECT_TRUE(outside.update()) << i;
    EXPECT_FALSE(outside.update());  // age 60

    Bullet inside(640.0f, 480.0f, 0.0f, 0.0f, 0, 0, 0, -1);
    // A bullet inside the field stays alive however old it gets.
    for (int i = 0; i < 500; ++i) EXPECT_TRUE(inside.update());
}

TEST(BulletTest, FieldEdgesCountAsInside) {
    // Kind 3 is 18 x 31: halves 9 and 15 (truncated).
    const float right = 1280.0f + 9;
    // The field is 1280 by 960 widened by half the sheet, so the limits are 1289 and 975, and -9
    // and -15. Each nextafter value is the nearest float just beyond a limit.
    const float bottom = 960.0f + 15;
    struct Case {
        float x, y;
        bool alive;
    };
    const Case cases[] = {
        {right, 480.0f, true},
        {std::nextafter(right, 2000.0f), 480.0f, false},
        {-9.0f, 480.0f, true},
        {std::nextafter(-9.0f, -100.0f), 480.0f, false},
        {640.0f, bottom, true},
        {640.0f, std::nextafter(bottom, 2000.0f), false},
        {640.0f, -15.0f, true},
        {640.0f, std::nextafter(-15.0f, -100.0f), false},
    };
    for (const Case& c : cases) {
        Bullet bullet(c.x, c.y, 0.0f, 0.0f, BulletKind::Kome, 0, 0, -1);
        // Setting age 59 makes the next update the first one that applies the field test.
        bullet.age = 59;
        EXPECT_EQ(bullet.update(), c.alive) << c.x << ", " << c.y;
    }
}

TEST(BulletTest, UnknownKindOrColourNeverReadsPastTheSheets) {
    // Kinds -1, Count and 1000 lie outside the table: there is no element, the size is zero, draw
    // does nothing harmful, and the bullet stays alive.
    for (int kind : {-1, BulletKind::Count, 1000}) {
        Bullet bullet(640.0f, 480.0f, 0.25f, 1.0f, kind, 0, 0, -1);
        EXPECT_FALSE(bullet.element) << kind;
        EXPECT_EQ(bullet.width, 0);
        EXPECT_EQ(bullet.radius, 0.0f);
        EXPECT_FALSE(bullet.getImageBulletElement());
        bullet.draw();
        EXPECT_TRUE(bullet.update());
    }
    platform::clearScreen();
    // Colours outside the sheet's frames still give an element, but drawing leaves the cleared
    // pixel black.
    for (int colour : {-1, 8, 12345}) {
        Bullet bullet(100.0f, 100.0f, 0.0f, 0.0f, 0, colour, 0, -1);
        EXPECT_TRUE(bullet.element);
        bullet.draw();
        EXPECT_EQ(pixelAt(100, 100), argb(255, 0, 0, 0)) << colour;
    }
}

class BulletSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Stops each effect that the Sound singleton holds, so that every test starts with
        // silence.
        for (int i = 0; i < Sound::kEffectCount; ++i) platform::stopSound(Sound::getInstance().effect[i]);
    }
};

TEST_F(BulletSoundTest, OneDrumPerVolley) {
    const int drum = Sound::getInstance().effect[2];
    const int other = Sound::getInstance().effect[3];
    ASSERT_NE(drum, -1);
    EXPECT_EQ(platform::isSoundPlaying(drum), 0);
    std::vector<std::unique_ptr<Bullet>> volley;
    for (int k = 0; k < 31; ++k) {
        // Builds 31 bullets 2 ms apart, each with colour 2 and sound 2, so the volley spans 62 ms.
        volley.push_back(std::make_unique<Bullet>(640.0f, 200.0f, k / 31.0f, 5.0f, 0, 2, 0, 2));
        actortest::advanceClock(2);
    }
    EXPECT_EQ(platform::isSoundPlaying(drum), 1);
    // Started by the first bullet and never restarted: it has played the
    // whole time the volley took.
    EXPECT_NEAR(actortest::playedMilliseconds(drum), 62.0, 1.0);
    // Another band's drum is a copy of its own.
    EXPECT_EQ(platform::isSoundPlaying(other), 0);

    // The next volley restarts it only once it has finished.
    Bullet stillPlaying(640.0f, 200.0f, 0.0f, 5.0f, 0, 2, 0, 2);
    // A bullet fired while the drum is still playing leaves it running rather than restarting it.
    EXPECT_NEAR(actortest::playedMilliseconds(drum), 62.0, 1.0);
    // Waiting the whole length of the sound lets it finish, so the next bullet starts it again
    // from 0 ms.
    actortest::advanceClock(actortest::kSoundMilliseconds);
    EXPECT_EQ(platform::isSoundPlaying(drum), 0);
    Bullet next(640.0f, 200.0f, 0.0f, 5.0f, 0, 2, 0, 2);
    EXPECT_EQ(platform::isSoundPlaying(drum), 1);
    EXPECT_NEAR(actortest::playedMilliseconds(drum), 0.0, 1.0);
}

TEST_F(BulletSoundTest, SoundsOutsideTheDrumsAndTheHitPlayNothing) {
    // Each of these values lies outside the sounds the bullet plays, so no effect starts.
    for (int sound : {-1, 6, 100}) {
        Bullet bullet(640.0f, 200.0f, 0.0f, 5.0f, 0, 0, 0, sound);
        for (int i = 0; i < Sound::kEffectCount; ++i)
            EXPECT_EQ(platform::isSoundPlaying(Sound::getInstance().effect[i]), 0) << sound;
    }
}

class BulletDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::clearScreen();
        platform::setBlendMode(platform::BlendNone, 0);
    }
};

TEST_F(BulletDrawTest, MovingDownIsDrawnTurnedHalfATurn) {
    // The small sheet is red above and blue below; angle 0.25 draws it at
    // 0.5 turn, so blue comes out on top.
    Bullet down(200.0f, 200.0f, 0.25f, 5.0f, 0, 0, 0, -1);
    down.draw();
    EXPECT_EQ(pixelAt(200, 195), actortest::kSheetBottom);
    EXPECT_EQ(pixelAt(200, 204), actortest::kSheetTop);

    Bullet up(300.0f, 200.0f, 0.75f, 5.0f, 0, 0, 0, -1);  // drawn at a whole turn
    up.draw();
    EXPECT_EQ(pixelAt(300, 195), actortest::kSheetTop);
    EXPECT_EQ(pixelAt(300, 204), actortest::kSheetBottom);
}

TEST_F(BulletDrawTest, AnAdditiveBulletLeavesTheBlendModeAtNone) {
    const auto grey = platform::makeColour(100, 100, 100);
    // The grey background makes the additive result measurable: red saturates at 255 while green
    // and blue keep the grey's 100.
    platform::drawBox(0, 0, 600, 300, grey, true);
    Bullet first(100.0f, 100.0f, 0.75f, 0.0f, 0, actortest::kSolidColour, 0, -1);
    Bullet glowing(200.0f, 100.0f, 0.75f, 0.0f, 0, actortest::kSolidColour, 0, -1);
    glowing.additive = 1;
    Bullet last(300.0f, 100.0f, 0.75f, 0.0f, 0, actortest::kSolidColour, 0, -1);
    first.draw();
    glowing.draw();
    // The last bullet is drawn opaque, which shows that the glowing bullet's draw set the blend
    // mode back to none.
    last.draw();
    EXPECT_EQ(pixelAt(100, 100), actortest::kSolidFrame);
    EXPECT_EQ(pixelAt(200, 100), argb(255, 255, 100, 100));  // added onto the grey
    EXPECT_EQ(pixelAt(300, 100), actortest::kSolidFrame);
}
