// The stateless patterns: ring, fan, spread, scatter and triple. Each firing
// band fires one volley from the boss aimed at the ship, in the band's colour
// and with its drum.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "app/new_image_bullet.h"
#include "platform/system.h"
#include "patterns_support.h"

using namespace patterntest;

namespace {

class VolleyPatternTest : public ::testing::Test {
protected:
    // Every test needs the kit running before a Fight is built. An ASSERT in SetUp stops the test
    // body when kitStarted() returns false.
    void SetUp() override { ASSERT_TRUE(kitStarted()); }
};

// aim + bracket × width, widened to double and rounded back.
float widened(float aim, float bracket, double width) {
    // The sum is done wholly in double and cast to float once. The result can therefore differ by
    // an ulp from the all-float bracket * width + aim, which FanAndSpreadAnglesOverManyPlaces
    // counts as differing.
    return static_cast<float>(static_cast<double>(aim) + static_cast<double>(bracket) * width);
}

TEST_F(VolleyPatternTest, RingBulletFifteenFliesStraightDown) {
    // With the ship straight below the boss, the aim is 0.25 turns. Bullet 15 sits in the middle
    // of the ring, so it carries exactly that angle.
    Fight fight;
    fight.placeBoss(640.0f, 200.0f);
    fight.placeShip(640.0f, 768.0f);
    fight.fireBands({0});
    fight.call(patternRing);
    const std::vector<Bullet*> ring = fight.bullets();
    ASSERT_EQ(ring.size(), 31u);
    // The bracket k / 30 − 0.5 runs from −0.5 to 0.5 over 31 bullets, so a width of 30/31 puts
    // neighbours 1/31 of a turn apart. For example, k = 0 gives 0.25 − 0.4839 and k = 30 gives
    // 0.25 + 0.4839.
    const float width = 0.96774197f;
    for (int k = 0; k < 31; ++k) {
        const Bullet& b = *ring[static_cast<std::size_t>(k)];
        SCOPED_TRACE(k);
        // This is exact float equality: the pattern's angle must equal this float expression bit
        // for bit, not merely lie near it.
        EXPECT_EQ(b.angle, (static_cast<float>(k) / 30.0f - 0.5f) * width + 0.25f);
        EXPECT_EQ(b.x, 640.0f);
        EXPECT_EQ(b.y, 200.0f);
        EXPECT_EQ(b.speed, 5.0f);
        EXPECT_EQ(b.kind, BulletKind::Small);
        EXPECT_EQ(b.colour, 0);
        EXPECT_EQ(b.tag, 0);
        EXPECT_EQ(b.sound, 0);
        EXPECT_EQ(b.additive, 0);
        EXPECT_EQ(b.spin, 0);
        if (k > 0) {
            // The step is checked with a tolerance, since subtracting two rounded floats will not
            // give 1/31 exactly.
            EXPECT_NEAR(b.angle - ring[static_cast<std::size_t>(k - 1)]->angle, 1.0 / 31, 1e-6);
        }
    }
    EXPECT_EQ(ring[15]->angle, 0.25f);
    EXPECT_NEAR(ring[0]->angle, 0.25 - 0.4839, 1e-4);
    EXPECT_NEAR(ring[30]->angle, 0.25 + 0.4839, 1e-4);
    // Across the far side the two ends are one step apart as well.
    EXPECT_NEAR(ring[0]->angle + 1.0f - ring[30]->angle, 1.0 / 31, 1e-3);

    // One update at speed 5 and 0.25 turns moves the bullet 5 pixels down and none across. So
    // angles count in turns, and y grows down the screen.
    ring[15]->updateInGrid(fight.grid);
    EXPECT_EQ(ring[15]->x, 640.0f);
    EXPECT_EQ(ring[15]->y, 205.0f);
}

TEST_F(VolleyPatternTest, FiveBandsFireInBandOrderEachWithItsDrum) {
    Fight fight;
    fight.fireAllBands();
    fight.call(patternRing);
    const std::vector<Bullet*> all = fight.bullets();
    ASSERT_EQ(all.size(), 5u * 31u);
    for (std::size_t i = 0; i < all.size(); ++i) {
        // The bullets come out grouped 31 per band in band order. Bullet i therefore belongs to
        // band i / 31 and carries that band's colour and drum.
        const int band = static_cast<int>(i / 31);
        ASSERT_EQ(all[i]->colour, band) << i;
        ASSERT_EQ(all[i]->sound, band) << i;
    }
    // After one call, the drum of each band that fired is playing.
    for (int b = 0; b < bandCount; ++b) EXPECT_TRUE(drumPlaying(b)) << b;
}

TEST_F(VolleyPatternTest, OnlyTheFiringBandsDrumStarts) {
    Fight fight;
    fight.fireBands({2});
    fight.call(patternFan);
    // Only band 2 fired, so only drum 2 may play. The fan must start no drum for a silent band.
    for (int b = 0; b < bandCount; ++b) EXPECT_EQ(drumPlaying(b), b == 2) << b;
}

TEST_F(VolleyPatternTest, SilentBandsFireNothing) {
    const BulletPattern patterns[] = {patternRing, patternFan, patternSpread, patternScatter, patternTriple};
    for (BulletPattern pattern : patterns) {
        Fight fight;
        fight.fireAllBands();
        // Rise counts above, below and at -1 / 0 thresholds.
        fight.enemyShots->thresholds[0] = 0;
        fight.enemyShots->thresholds[1] = -1;
        fight.enemyShots->thresholds[2] = 6;
        fight.enemyShots->thresholds[3] = 8;
        fight.enemyShots->thresholds[4] = 0;
        fight.call(pattern);
        EXPECT_EQ(fight.count(), 0);
    }
}

// One band of a fan or spread: the bullets lie evenly from aim − half to
// aim + half, both ends included.
struct EvenVolleyCase {
    // This is fed to SCOPED_TRACE so that a failure shows which pattern and band broke.
    const char* name;
    BulletPattern pattern;
    int band;
    int count;
    float speed;
    int kind;
    // This is the full angular width in turns from the first bullet to the last. Fans widen with
    // the band at a fixed count of 7, while spreads keep 0.5 and thin out instead.
    double width;
};

TEST_F(VolleyPatternTest, FanAndSpreadPerBand) {
    const EvenVolleyCase cases[] = {
        {"fan 0", patternFan, 0, 7, 6.0f, BulletKind::Small, 0.1},
        {"fan 1", patternFan, 1, 7, 5.5f, BulletKind::Small, 0.2},
        {"fan 2", patternFan, 2, 7, 5.0f, BulletKind::Small, 0.3},
        {"fan 3", patternFan, 3, 7, 4.5f, BulletKind::Small, 0.4},
        {"fan 4", patternFan, 4, 7, 4.0f, BulletKind::Small, 0.5},
        {"spread 0", patternSpread, 0, 32, 4.5f, BulletKind::Small, 0.5},
        {"spread 1", patternSpread, 1, 16, 4.0f, BulletKind::Small, 0.5},
        {"spread 2", patternSpread, 2, 8, 3.5f, BulletKind::Small, 0.5},
        {"spread 3", patternSpread, 3, 4, 3.0f, BulletKind::Tama, 0.5},
        {"spread 4", patternSpread, 4, 3, 2.5f, BulletKind::Tama, 0.5},
    };
    for (const EvenVolleyCase& c : cases) {
        SCOPED_TRACE(c.name);
        Fight fight;
        // The boss and ship sit off-axis at a fractional place, so the aim is not a round number
        // and the rounding of the double step can show.
        fight.placeBoss(612.5f, 199.91666f);
        fight.placeShip(431.0f, 702.0f);
        const float aim = turns(612.5f, 199.91666f, 431.0f, 702.0f);
        fight.fireBands({c.band});
        fight.call(c.pattern);
        const std::vector<Bullet*> volley = fight.bullets();
        ASSERT_EQ(static_cast<int>(volley.size()), c.count);
        for (int k = 0; k < c.count; ++k) {
            const Bullet& b = *volley[static_cast<std::size_t>(k)];
            // For count 7 the brackets are −0.5, −1/3, −1/6, 0, 1/6, 1/3, 0.5. The ends are
            // exactly ∓0.5 because k / (count − 1) reaches 0 and 1 exactly.
            const float bracket = static_cast<float>(k) / static_cast<float>(c.count - 1) - 0.5f;
            EXPECT_EQ(b.angle, widened(aim, bracket, c.width)) << k;
            EXPECT_EQ(b.speed, c.speed);
            EXPECT_EQ(b.kind, c.kind);
            EXPECT_EQ(b.colour, c.band);
            EXPECT_EQ(b.sound, c.band);
            EXPECT_EQ(b.tag, 0);
            EXPECT_EQ(b.x, 612.5f);
            EXPECT_EQ(b.y, 199.91666f);
        }
        // The end brackets are exactly ∓0.5, so the ends sit at aim ∓ width / 2 computed in
        // double. For example, fan band 4 spans aim − 0.25 to aim + 0.25.
        EXPECT_EQ(volley.front()->angle, static_cast<float>(static_cast<double>(aim) - c.width / 2));
        EXPECT_EQ(volley.back()->angle, static_cast<float>(static_cast<double>(aim) + c.width / 2));
    }
}

// The double step of the fan and the spread (the bracket widened before it
// is multiplied by the width and the aim added) over a seeded table of boss
// and ship places: a step taken in single precision lands an ulp off for
// many aims.
TEST_F(VolleyPatternTest, FanAndSpreadAnglesOverManyPlaces) {
    // A fixed seed gives the same boss and ship places on every run, so a failing round can be
    // repeated.
    std::mt19937 random(20261214u);
    std::uniform_real_distribution<float> across(40.0f, 1240.0f), down(40.0f, 920.0f);
    const struct {
        BulletPattern pattern;
        int counts[5];
        double widths[5];
    } kinds[] = {
        {patternFan, {7, 7, 7, 7, 7}, {0.1, 0.2, 0.3, 0.4, 0.5}},
        {patternSpread, {32, 16, 8, 4, 3}, {0.5, 0.5, 0.5, 0.5, 0.5}},
    };
    int differing = 0;
    for (const auto& kind : kinds) {
        for (int round = 0; round < 40; ++round) {
            Fight fight;
            const float bx = across(random), by = down(random), sx = across(random), sy = down(random);
            fight.placeBoss(bx, by);
            fight.placeShip(sx, sy);
            const float aim = turns(bx, by, sx, sy);
            // All bands fire, so the bullets lie band after band with the counts in kinds. The
            // index i walks them in that order, and the check after the loops confirms that no
            // bullet is left over.
            fight.fireAllBands();
            fight.call(kind.pattern);
            const std::vector<Bullet*> all = fight.bullets();
            std::size_t i = 0;
            for (int band = 0; band < 5; ++band) {
                const int n = kind.counts[band];
                for (int k = 0; k < n; ++k, ++i) {
                    ASSERT_LT(i, all.size());
                    const float bracket = static_cast<float>(k) / static_cast<float>(n - 1) - 0.5f;
                    const float want = widened(aim, bracket, kind.widths[band]);
                    ASSERT_EQ(all[i]->angle, want) << "band " << band << " bullet " << k << " round " << round;
                    // This counts bullets whose all-float angle would differ from the double step;
                    // the bool adds 0 or 1.
                    differing += want != bracket * static_cast<float>(kind.widths[band]) + aim;
                }
            }
            EXPECT_EQ(i, all.size());
        }
    }
    EXPECT_GT(differing, 0);  // the table reaches aims where the two precisions part
}

// The boss stays where a new Fight puts it, and other tests here aim from (640, 200) without
// placing it, so the aim is 0.25. Band 4 has three bullets over width 0.5, giving 0.25 − 0.25,
// 0.25 and 0.25 + 0.25.
TEST_F(VolleyPatternTest, SpreadBandFourAtAimAndAQuarterEitherSide) {
    Fight fight;
    fight.placeShip(640.0f, 768.0f);
    fight.fireBands({4});
    fight.call(patternSpread);
    const std::vector<Bullet*> volley = fight.bullets();
    ASSERT_EQ(volley.size(), 3u);
    EXPECT_EQ(volley[0]->angle, 0.0f);
    EXPECT_EQ(volley[1]->angle, 0.25f);
    EXPECT_EQ(volley[2]->angle, 0.5f);
}

TEST_F(VolleyPatternTest, ScatterDrawsOnePerBulletInBandOrder) {
    Fight fight;
    fight.placeShip(431.0f, 702.0f);
    const float aim = turns(640.0f, 200.0f, 431.0f, 702.0f);
    fight.fireAllBands();
    // Seeding before the call and again before the loop replays the same randomInt(1000000) draws
    // the pattern took, one per bullet in bullet order.
    platform::seedRandom(4242);
    fight.call(patternScatter);
    const std::vector<Bullet*> all = fight.bullets();
    ASSERT_EQ(all.size(), 25u);
    platform::seedRandom(4242);
    const float speeds[bandCount] = {6.0f, 5.0f, 4.0f, 3.0f, 2.0f};
    for (std::size_t i = 0; i < all.size(); ++i) {
        const int band = static_cast<int>(i / 5);
        // The draw / 1000000 − 0.5 lies in [−0.5, 0.5], so with width 0.5 a bullet strays at most
        // a quarter turn from the aim. Each band fires five, with speed falling from 6 to 2.
        const float bracket = static_cast<float>(platform::randomInt(1000000)) / 1000000.0f - 0.5f;
        EXPECT_EQ(all[i]->angle, widened(aim, bracket, 0.5)) << i;
        EXPECT_EQ(all[i]->speed, speeds[band]);
        EXPECT_EQ(all[i]->kind, BulletKind::Barrier);
        EXPECT_EQ(all[i]->colour, band);
        EXPECT_EQ(all[i]->sound, band);
        EXPECT_EQ(all[i]->tag, 0);
    }
}

TEST_F(VolleyPatternTest, ScatterReachesBothEndsOfItsWidth) {
    // The random source is played forward to a draw of exactly 0 and of
    // exactly 1000000, which the next scatter bullet takes.
    const struct {
        int r;
        double offset;
    } ends[] = {{0, -0.25}, {1000000, 0.25}};
    for (const auto& end : ends) {
        SCOPED_TRACE(end.r);
        const long skip = drawsBefore(7, 1000000, end.r);
        // When drawsBefore returns a negative count, the case stops here, before any Fight fires.
        ASSERT_GE(skip, 0);
        Fight fight;
        fight.placeShip(431.0f, 702.0f);
        const float aim = turns(640.0f, 200.0f, 431.0f, 702.0f);
        fight.fireBands({0});
        seedAndSkip(7, 1000000, skip);
        fight.call(patternScatter);
        ASSERT_EQ(fight.count(), 5);
        // Bullet 0 takes the first draw after the skip. A draw of 0 gives bracket −0.5 and offset
        // −0.25; a draw of 1000000 gives +0.5 and +0.25.
        EXPECT_EQ(fight.bullets()[0]->angle, static_cast<float>(static_cast<double>(aim) + end.offset));
    }
}

TEST_F(VolleyPatternTest, TripleFiresOnlyForTheLowestBand) {
    Fight fight;
    fight.placeShip(431.0f, 702.0f);
    const float aim = turns(640.0f, 200.0f, 431.0f, 702.0f);
    // All five bands fire, yet only band 0 produces bullets: three SparkSmall with speeds 3, 4, 5
    // and tags 1, 2, 3.
    fight.fireAllBands();
    platform::seedRandom(99);
    fight.call(patternTriple);
    const std::vector<Bullet*> all = fight.bullets();
    ASSERT_EQ(all.size(), 3u);
    platform::seedRandom(99);
    for (int i = 0; i < 3; ++i) {
        const Bullet& b = *all[static_cast<std::size_t>(i)];
        const float bracket = static_cast<float>(platform::randomInt(1000000)) / 1000000.0f - 0.5f;
        // Width 0.1 keeps every bullet within 0.05 turns of the aim, which the EXPECT_NEAR below
        // checks with a margin for rounding.
        EXPECT_EQ(b.angle, widened(aim, bracket, 0.1)) << i;
        EXPECT_EQ(b.speed, static_cast<float>(i + 3));
        EXPECT_EQ(b.tag, i + 1);
        EXPECT_EQ(b.kind, BulletKind::SparkSmall);
        EXPECT_EQ(b.colour, 0);
        EXPECT_EQ(b.sound, 0);
        EXPECT_NEAR(b.angle, aim, 0.05 + 1e-6);
    }
    // The drums of bands 1 to 4 stay silent even though those bands were told to fire.
    for (int b = 1; b < bandCount; ++b) EXPECT_FALSE(drumPlaying(b)) << b;

    Fight upper;
    upper.fireBands({1, 2, 3, 4});
    upper.call(patternTriple);
    // Without band 0 the triple fires nothing, even with the other four bands firing.
    EXPECT_EQ(upper.count(), 0);
}

}  // namespace
