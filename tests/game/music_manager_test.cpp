// The music manager: a new game keeps the analysis tables and arms their
// trackers; the song starts once the boss fights, and an unreadable song
// never rises. Run in the play-list folder of the music tests.
#include <gtest/gtest.h>

#include "app/parameter.h"
#include "game/boss.h"
#include "game/enemy_manager.h"
#include "game/music_manager.h"
#include "music/fft_magnitudes.h"
#include "music/music.h"
#include "music/rise_tables.h"
#include "platform/sound.h"
#include "support/pcm_fixture.h"
#include "support/play_list.h"

namespace {

using namespace playlisttest;

[[maybe_unused]] const ::testing::Environment* const environment = testsupport::kitEnvironment(kitSetup());

Parameter songParameter(int n) {
    Parameter parameter;
    parameter.set("MusicNum", n);
    return parameter;
}

EnemyManager enemiesWithBoss(int state) {
    EnemyManager enemies;
    enemies.boss = std::make_shared<Boss>(640.0f, -100.0f);
    enemies.boss->state = state;
    return enemies;
}

// The state the last analysed frame of an earlier game leaves: the previous
// spectrum equals the current one, counts and trackers in mid-run.
void leaveEarlierGame() {
    Noise noise(17);
    for (int i = 0; i < spectrumSize; ++i) {
        spectrum[i] = prevSpectrum[i] = static_cast<float>(noise.next() % 1000) / 1000.0f;
        riseCount[i] = static_cast<int>(noise.next() % 7);
        risePeak[i] = static_cast<int>(noise.next() % 9);
        risePeakActive[i] = static_cast<uint8_t>(i % 2);
        risePeakArm[i] = 0;
    }
}

TEST(MusicManagerTest, NewGameKeepsTheTablesAndArmsTheTrackers) {
    leaveEarlierGame();
    const auto prevBefore = prevSpectrum;
    const auto countBefore = riseCount;
    const auto peakBefore = risePeak;
    const MusicManager manager(songParameter(Text));
    EXPECT_EQ(manager.musicNum, int(Text));
    EXPECT_EQ(manager.started, 0);
    ASSERT_TRUE(manager.soundWave);
    EXPECT_EQ(prevSpectrum, prevBefore);
    EXPECT_EQ(riseCount, countBefore);
    EXPECT_EQ(risePeak, peakBefore);
    for (int i = 0; i < spectrumSize; ++i) {
        ASSERT_EQ(risePeakActive[i], 1);
        ASSERT_EQ(risePeakArm[i], 1);
    }
    EXPECT_EQ(MusicManager(Parameter()).musicNum, -1);
}

TEST(MusicManagerTest, UnreadableSongNeverRises) {
    for (int n : {int(Empty), int(Truncated), int(Text), int(Gone), 99}) {
        SCOPED_TRACE(n);
        leaveEarlierGame();
        MusicManager manager(songParameter(n));
        EnemyManager enemies = enemiesWithBoss(BossState::Fighting);
        for (int frame = 0; frame < 5; ++frame) EXPECT_TRUE(manager.update(enemies));
        EXPECT_EQ(manager.started, 1);
        for (int i = 0; i < spectrumSize; ++i) {
            ASSERT_EQ(riseCount[i], 0) << i;
            ASSERT_EQ(risePeak[i], 0) << i;
            ASSERT_EQ(risePeakActive[i], 0) << i;
        }
        Music::getInstance().release();
    }
}

TEST(MusicManagerTest, NothingHappensWithoutAFightingBoss) {
    leaveEarlierGame();
    MusicManager manager(songParameter(Text));
    const auto countBefore = riseCount;
    EnemyManager intro = enemiesWithBoss(BossState::Intro);
    EnemyManager noBoss;
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_TRUE(manager.update(intro));
        EXPECT_TRUE(manager.update(noBoss));
    }
    EXPECT_EQ(manager.started, 0);
    EXPECT_EQ(riseCount, countBefore);
    EXPECT_EQ(risePeakArm[0], 1);
}

TEST(MusicManagerTest, SongStartsOnceOnTheFirstFightingFrame) {
    SKIP_UNLESS_STARTED(haveTone(), "the test song could not be encoded");
    leaveEarlierGame();
    MusicManager manager(songParameter(Tone));
    const Music& music = Music::getInstance();
    ASSERT_NE(music.soundHandle, -1);
    EnemyManager enemies = enemiesWithBoss(BossState::Intro);

    manager.update(enemies);
    EXPECT_EQ(platform::isSoundPlaying(music.soundHandle), 0);
    EXPECT_EQ(manager.started, 0);

    enemies.boss->state = BossState::Fighting;
    manager.update(enemies);
    EXPECT_EQ(manager.started, 1);
    EXPECT_EQ(platform::isSoundPlaying(music.soundHandle), 1);
    const int position = getSoundPlayFrame(music.soundHandle);
    EXPECT_GE(position, 0);
    EXPECT_LT(position, kRate);
    // The first analysis took the tone from near the start of the song.
    EXPECT_NEAR(spectrum[2 * kToneBin], kToneAmplitude, 0.1);

    // Stopped from outside, the song is not started a second time.
    platform::stopSound(music.soundHandle);
    manager.update(enemies);
    EXPECT_EQ(manager.started, 1);
    EXPECT_EQ(platform::isSoundPlaying(music.soundHandle), 0);

    Music::getInstance().release();
    EXPECT_EQ(getSoundPlayFrame(music.soundHandle), -1);
}

}  // namespace
