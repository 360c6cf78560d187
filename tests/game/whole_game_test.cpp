#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "game_test_support.h"
#include "platform/input.h"

namespace {

using namespace gametest;
namespace key = platform::key;

constexpr int kFramesPerMinute = 3600;

// What a whole game holding Z produced.
struct GameRun {
    int frames = 0;
    int fightingFrames = 0;
    std::array<int, 5> volleys{};  // frames in which the band fired
    std::array<int, 5> volleysLastThird{};
    int maxEnemyBullets = 0;
    driver::FrameDigest last;
    std::vector<driver::FrameDigest> digests;  // one per frame, from the first
};

// Holds Z under the boss, and steps aside from a moon (the one bullet the
// boss fires without the music) that comes within reach.
void dodgeMoonsHoldingZ(driver::GameDriver& d) {
    GameScene* g = d.game();
    if (!g) return;
    const Player& ship = *g->player;
    const Bullet* nearest = nullptr;
    float nearestSq = 0.0f;
    for (const auto& b : enemyShots(*g).bullets) {
        if (b->kind != 18) continue;
        const float dx = b->x - ship.x, dy = b->y - ship.y;
        if (!nearest || dx * dx + dy * dy < nearestSq) nearest = b.get(), nearestSq = dx * dx + dy * dy;
    }
    if (nearest && nearestSq < 260.0f * 260.0f)
        d.holdKeys({key::Z, nearest->x > ship.x ? key::Left : key::Right});
    else if (ship.x < 630.0f)
        d.holdKeys({key::Z, key::Right});
    else if (ship.x > 650.0f)
        d.holdKeys({key::Z, key::Left});
    else
        d.holdKeys({key::Z});
}

// Plays song `song` holding Z until the result panel or `limit` frames.
// With `endless` the ship never runs out of lives, so the fight lasts as
// long as the test wants to watch the thresholds.
GameRun playHoldingZ(int song, uint32_t seed, int limit, bool dodge = false, bool endless = false) {
    driver::GameDriver d(options(seed));
    d.startGame(song);
    d.holdKeys({key::Z});
    d.beforeEachFrame([&d, dodge, endless](int) {
        if (dodge) dodgeMoonsHoldingZ(d);
        if (endless && d.game()) d.game()->player->stock = 2;
    });
    GameRun run;
    std::vector<std::array<bool, 5>> fired;
    while (run.frames < limit) {
        d.step();
        ++run.frames;
        GameScene& g = *d.game();
        if (boss(g).state == BossState::Fighting) ++run.fightingFrames;
        // A bullet one update old was made by this frame's pattern; its drum
        // is its band.
        std::array<bool, 5> bands{};
        for (const auto& b : enemyShots(g).bullets)
            if (b->age == 1 && b->sound >= 0 && b->sound < 5) bands[b->sound] = true;
        fired.push_back(bands);
        run.maxEnemyBullets = std::max(run.maxEnemyBullets, static_cast<int>(enemyShots(g).bullets.size()));
        run.last = d.digest();
        run.digests.push_back(run.last);
        if (g.state != GameState::Playing) break;
    }
    for (std::size_t f = 0; f < fired.size(); ++f)
        for (int b = 0; b < 5; ++b)
            if (fired[f][b]) {
                ++run.volleys[b];
                if (f >= fired.size() * 2 / 3) ++run.volleysLastThird[b];
            }
    return run;
}

// The patterns a phase may draw.
bool patternFitsPhase(int phase, int pattern) {
    switch (phase) {
        case 0: return pattern == 0;
        case 1: case 2: case 3: return pattern >= 0 && pattern <= 2;
        case 4: return pattern >= 1 && pattern <= 3;
        case 5: return pattern >= 2 && pattern <= 4;
        case 6: return pattern >= 3 && pattern <= 5;
        case 7: case 8: return pattern >= 4 && pattern <= 6;
        case 9: return pattern == 6;
        default: return true;
    }
}

// What a whole game shows frame after frame: phases advance one at a time
// when a fight's HP is gone, each new phase starts with no boss bullet and
// a fitting pattern, a fight starts with 1800 HP, a life goes only with a
// hit on a ship that is not invincible, and the result comes exactly when
// the tenth phase is cleared or 31 frames after the last life went.
// `livesKept`: the script gave the lives back every frame.
void expectTheGameFollowsItsRules(const GameRun& run, bool livesKept = false) {
    const auto& f = run.digests;
    ASSERT_FALSE(f.empty());
    int lastLifeLost = -1;
    for (std::size_t i = 1; i < f.size(); ++i) {
        const driver::FrameDigest& p = f[i - 1];
        const driver::FrameDigest& c = f[i];
        SCOPED_TRACE("frame " + std::to_string(i) + ": " + c.line());
        ASSERT_EQ(p.gameState, GameState::Playing);  // the run stops at the result
        if (c.phase != p.phase) {
            ASSERT_EQ(c.phase, p.phase + 1);
            EXPECT_EQ(p.bossState, BossState::Fighting);
            EXPECT_LE(p.hp, 0);
            EXPECT_EQ(c.bossState, BossState::Intro);
            EXPECT_EQ(c.enemyBullets, 0);
        }
        EXPECT_TRUE(patternFitsPhase(c.phase, c.pattern)) << "pattern " << c.pattern << " in phase " << c.phase;
        if (c.bossState == BossState::Intro) {
            EXPECT_EQ(c.enemyBullets, 0);
        }
        if (p.bossState == BossState::Intro && c.bossState == BossState::Fighting) {
            EXPECT_LE(c.hp, 1800);
            EXPECT_GT(c.hp, 1700);
        }
        if (!livesKept) {
            if (c.stock != p.stock) {
                ASSERT_EQ(c.stock, p.stock - 1);
                EXPECT_EQ(p.invincibleTimer, 0) << "a life lost while invincible";
                EXPECT_EQ(c.respawning, 1);
                if (c.stock == -1) lastLifeLost = static_cast<int>(i);
            }
        }
        const bool won = c.phase == 10;
        const bool lost = lastLifeLost >= 0 && static_cast<int>(i) - lastLifeLost == 31;
        EXPECT_EQ(c.gameState == GameState::ShowingResult, won || lost);
    }
}

TEST(WholeGameTest, WithoutASongNoBandFiresAndHoldingZWinsPerfect) {
    // Only the stones pattern's moons fly without the music; the script
    // steps aside from them.
    const GameRun run = playHoldingZ(kNoSong, 3, 20000, true);
    expectTheGameFollowsItsRules(run);
    EXPECT_EQ(run.last.gameState, GameState::ShowingResult);
    EXPECT_EQ(run.last.phase, 10);
    EXPECT_EQ(run.last.stock, 2);  // no life lost: the PERFECT line
    for (int b = 0; b < 5; ++b) EXPECT_EQ(run.volleys[b], 0) << "band " << b;
}

TEST(WholeGameTest, SameSongSeedAndScriptGiveTheSameGame) {
    const GameRun first = playHoldingZ(0, 7, 1500);
    const GameRun second = playHoldingZ(0, 7, 1500);
    ASSERT_EQ(first.digests.size(), second.digests.size());
    for (std::size_t i = 0; i < first.digests.size(); ++i)
        ASSERT_EQ(first.digests[i].line(), second.digests[i].line()) << "frame " << i;
    EXPECT_GT(first.maxEnemyBullets, 0);
    expectTheGameFollowsItsRules(first);
    // Standing still under the music's volleys, the ship loses its three
    // lives in the first fight, and the game ends on the result panel with
    // the boss worn down but not beaten.
    EXPECT_EQ(first.last.gameState, GameState::ShowingResult) << first.last.line();
    EXPECT_EQ(first.last.stock, -1);
    EXPECT_EQ(first.last.phase, 0);
    EXPECT_LT(first.last.hp, 1800);
}

TEST(WholeGameTest, EachDemoSongMakesItsBandsFireThroughTheGame) {
    for (int song = 0; song < 3; ++song) {
        const GameRun run = playHoldingZ(song, 11, kFramesPerMinute, false, true);
        expectTheGameFollowsItsRules(run, true);
        const double minutes = run.fightingFrames / double(kFramesPerMinute);
        std::printf("song %d: %d frames (%d fighting), volleys per band per fighting minute:", song, run.frames,
                    run.fightingFrames);
        for (int b = 0; b < 5; ++b) std::printf(" %.1f", run.volleys[b] / minutes);
        std::printf("; max boss bullets %d; phase %d, stock %d\n", run.maxEnemyBullets, run.last.phase, run.last.stock);

        int firingBands = 0, firingLate = 0;
        for (int b = 0; b < 5; ++b) {
            firingBands += run.volleys[b] > 0;
            firingLate += run.volleysLastThird[b] > 0;
        }
        EXPECT_GE(firingBands, 3) << "song " << song;
        // The thresholds adapt, so volleys keep coming late in the fight.
        EXPECT_GE(firingLate, 3) << "song " << song;
        // Held Z under the boss wins at least the first fight in a minute.
        EXPECT_GE(run.last.phase, 1) << "song " << song;
    }
}

}  // namespace
