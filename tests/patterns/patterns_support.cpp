/*
 * Builds the fixture the pattern tests share. A Fight owns the music manager, the ship, an enemy
 * manager with a fighting boss at (640, 200), and the boss's shot list. Its call and frame run a
 * pattern the way the bullet manager does. Tests choose the firing bands through fireBands and
 * silence, which write the list's thresholds and the global riseCount, and read the results
 * through bullets and count.
 */
#include "patterns_support.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/parameter.h"
#include "app/sound.h"
#include "music/rise_tables.h"
#include "platform/sound.h"
#include "platform/system.h"

namespace patterntest {

namespace {

// The data folder's bullet sheets and drums, on a clock that stands still
// (nothing steps it): a drum once started plays on.
[[maybe_unused]] const ::testing::Environment* const environment =
    testsupport::kitEnvironment(testsupport::KitSetup().onSteppedClock());

}  // namespace

void stopDrums() {
    for (int b = 0; b < bandCount; ++b) platform::stopSound(Sound::getInstance().effect[b]);
}

bool drumPlaying(int band) { return platform::isSoundPlaying(Sound::getInstance().effect[band]) == 1; }

// Reseeds, then counts the draws until the first that equals value; returns -1 after limit draws
// without a match.
long drawsBefore(uint32_t seed, int max, int value, long limit) {
    platform::seedRandom(seed);
    for (long n = 0; n < limit; ++n) {
        if (platform::randomInt(max) == value) return n;
    }
    return -1;
}

void seedAndSkip(uint32_t seed, int max, long count) {
    platform::seedRandom(seed);
    for (long n = 0; n < count; ++n) platform::randomInt(max);
}

float turns(float fromX, float fromY, float toX, float toY) {
    const float dx = toX - fromX;
    const float dy = toY - fromY;
    // The differences stay in float, atan2 runs in double and is rounded to float, and the
    // division is by a float full turn, so tests can compare with EXPECT_EQ.
    return static_cast<float>(std::atan2(static_cast<double>(dy), static_cast<double>(dx))) / 6.2831855f;
}

Fight::Fight() {
    // No song: the analysis tables are the test's to write.
    musicManager = std::make_shared<MusicManager>(Parameter{});
    player = std::make_shared<Player>();
    enemyManager = std::make_shared<EnemyManager>();
    enemyManager->boss = std::make_shared<Boss>(640.0f, 200.0f);
    boss().state = BossState::Fighting;
    boss().maxHp = boss().hp = Boss::kFightHp;
    enemyShots = std::make_shared<Shot>();
    // The global tables and any drums left from an earlier Fight are cleared, so nothing fires or
    // plays before the test asks.
    resetRiseTables();
    stopDrums();
}

Fight::~Fight() {
    enemyShots.reset();
    enemyManager.reset();
    player.reset();
    musicManager.reset();
}

void Fight::placeBoss(float x, float y) {
    boss().x = x;
    boss().y = y;
}

void Fight::placeShip(float x, float y) {
    player->x = x;
    player->y = y;
}

void Fight::fireBands(std::initializer_list<int> bands) {
    silence();
    for (int b : bands) {
        // Threshold 7 and one entry at offset 100 of the band also at 7: an exact match fires. The
        // silence call first leaves the unlisted bands at 0, which never fires.
        enemyShots->thresholds[b] = 7;
        riseCount[static_cast<std::size_t>(b * bandWidth + 100)] = 7;
    }
}

void Fight::silence() {
    // A threshold of 0 never fires, whatever the counts are.
    riseCount.fill(0);
    for (int& t : enemyShots->thresholds) t = 0;
}

void Fight::call(BulletPattern pattern) { pattern(*enemyManager, *player, *enemyShots, *musicManager); }

void Fight::frame(BulletPattern pattern) {
    call(pattern);
    auto& list = enemyShots->bullets;
    for (auto it = list.begin(); it != list.end();) {
        // Bullets whose update returns false are erased; erase gives the next iterator, so the
        // walk continues.
        it = (*it)->updateInGrid(grid) ? std::next(it) : list.erase(it);
    }
    // The counter advances only after the moves; patterns read it, for example for the moon at
    // each multiple of 200.
    ++enemyShots->frame;
}

std::vector<Bullet*> Fight::bullets() {
    std::vector<Bullet*> all;
    // The pointers stay valid only while the list still holds those bullets.
    for (const auto& b : enemyShots->bullets) all.push_back(b.get());
    return all;
}

}  // namespace patterntest
