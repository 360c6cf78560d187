// Rules of one game frame that only the whole scene shows: the boss's
// pattern reads the rise counts of the previous analysis (the analysis runs
// after the bullets), and leaving the result panel stops and frees the song.
#include <gtest/gtest.h>

#include "app/sound.h"
#include "game_test_support.h"
#include "music/music.h"
#include "music/rise_tables.h"
#include "platform/input.h"
#include "platform/sound.h"

namespace {

using namespace gametest;
namespace key = platform::key;

// Bullets of band b's volley made in the last frame (one update old).
int newBulletsOfBand(GameScene& game, int band) {
    int n = 0;
    for (const auto& b : enemyShots(game).bullets) n += b->age == 1 && b->sound == band;
    return n;
}

TEST(FrameOrderTest, ThePatternReadsTheRiseCountsOfThePreviousAnalysis) {
    driver::GameDriver d(options());
    d.startGame(kNoSong);
    untilBossFights(d);
    GameScene& game = *d.game();
    ASSERT_EQ(boss(game).pattern, 0);  // the ring, 31 bullets a volley
    Shot& shots = enemyShots(game);
    constexpr int entry = 10;  // in band 0

    // Entry 10 has risen on 2 analysed frames and rises again in this
    // frame's analysis (the spectrum stays as it is without a song). With
    // threshold 3 the pattern of this frame still reads 2 and stays quiet;
    // the next frame's reads the 3 that this frame's analysis left.
    riseCount.fill(0);
    riseCount[entry] = 2;
    prevSpectrum[entry] = -1.0f;
    spectrum[entry] = 0.0f;
    shots.thresholds[0] = 3;
    d.step();
    EXPECT_EQ(riseCount[entry], 3);
    EXPECT_EQ(newBulletsOfBand(game, 0), 0) << "fired on this frame's own analysis";
    shots.thresholds[0] = 3;
    d.step();
    EXPECT_EQ(newBulletsOfBand(game, 0), 31) << "missed the count left by the previous analysis";
    EXPECT_EQ(riseCount[entry], 0);  // the spectrum no longer rises

    // And a count met before the frame fires even though this frame's
    // analysis ends the run.
    riseCount[entry] = 3;
    shots.thresholds[0] = 3;
    d.step();
    EXPECT_EQ(newBulletsOfBand(game, 0), 31);
    EXPECT_EQ(riseCount[entry], 0);
}

TEST(LeavingTest, LeavingTheResultStopsAndFreesTheSong) {
    driver::GameDriver d(options());
    d.startGame(0);
    untilBossFights(d);
    d.step();
    const Music& music = Music::getInstance();
    const int song = music.soundHandle, samples = music.softSoundHandle;
    ASSERT_EQ(platform::isSoundPlaying(song), 1) << "the demo song did not start";
    platform::SoftSoundView view;
    ASSERT_TRUE(platform::softSoundView(samples, &view));

    d.game()->state = GameState::ShowingResult;
    d.holdKeys({});
    d.step();
    d.holdKeys({key::Z});
    d.step();
    ASSERT_EQ(d.game()->state, GameState::Leaving);
    EXPECT_EQ(platform::isSoundPlaying(song), 1);  // the song plays under the panel
    d.step();
    EXPECT_EQ(d.runningScene(), SceneId::Title);
    EXPECT_EQ(platform::isSoundPlaying(song), -1) << "the song's handle was not released";
    EXPECT_FALSE(platform::softSoundView(samples, &view)) << "the decoded song was not freed";
}

}  // namespace
