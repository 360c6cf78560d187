// The play list and loading songs, in a play-list folder made for the test:
// one real song with a known tone and several broken ones; and the stand-in
// songs' decoding and spectrum.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "music/fft_magnitudes.h"
#include "music/music.h"
#include "music/rise_tables.h"
#include "platform/files.h"
#include "platform/sound.h"
#include "support/play_list.h"

namespace {

using namespace playlisttest;

[[maybe_unused]] const ::testing::Environment* const environment = testsupport::kitEnvironment(kitSetup());

TEST(PlayListTest, ListsPlainMp3FilesInNameOrder) {
    const Music& music = Music::getInstance();
    ASSERT_EQ(music.count, SongCount);
    ASSERT_EQ(static_cast<int>(music.names.size()), SongCount);
    const char* expected[] = {"01_tone.mp3", "02_empty.mp3", "03_truncated.mp3",
                              "04_text.mp3", "06_SHOUT.MP3", "07_gone.mp3"};
    for (int n = 0; n < SongCount; ++n) EXPECT_EQ(music.getName(n), expected[n]);
    EXPECT_EQ(music.getName(SongCount), "項目無し");
    EXPECT_EQ(music.getName(-1), "項目無し");
}

TEST(PlayListTest, MissingFolderListsNothing) {
    Music::NameList names;
    EXPECT_FALSE(Music::scanFolder("NoSuchFolder", names));
    EXPECT_TRUE(names.empty());
}

TEST(PlayListTest, BrokenOrMissingSongsGiveFailedHandles) {
    for (int n : {int(Empty), int(Truncated), int(Text), int(Gone), 99, -1}) {
        SCOPED_TRACE(n);
        Music& music = Music::getInstance();
        music.load(n);
        EXPECT_EQ(music.softSoundHandle, -1);
        EXPECT_EQ(music.soundHandle, -1);
        music.release();  // harmless on failed handles
    }
}

TEST(PlayListTest, SongDecodesToItsLengthRateAndTone) {
    SKIP_UNLESS_STARTED(haveTone(), "the test song could not be encoded");
    Music& music = Music::getInstance();
    music.load(Tone);
    ASSERT_NE(music.softSoundHandle, -1);
    ASSERT_NE(music.soundHandle, -1);
    platform::SoftSoundView view;
    ASSERT_TRUE(platform::softSoundView(music.softSoundHandle, &view));
    EXPECT_EQ(view.format.samplesPerSecond, static_cast<uint32_t>(kRate));
    EXPECT_EQ(view.format.channels, 2);
    EXPECT_EQ(view.format.bitsPerSample, 16);
    // Decoders may keep the encoder's delay and padding: at most a few frames.
    EXPECT_GE(view.frames, kRate * kToneSeconds);
    EXPECT_LE(view.frames, kRate * kToneSeconds + 3 * 1152);

    std::vector<float> out(spectrumSize);
    ASSERT_EQ(getSoftSoundSpectrum(music.softSoundHandle, -1, kRate, 16384, out.data(), spectrumSize), 0);
    int loudest = 2;
    for (int i = 2; i < spectrumSize; ++i) {
        if (out[i] > out[loudest]) loudest = i;
    }
    EXPECT_EQ(loudest / 2, kToneBin);
    EXPECT_NEAR(out[2 * kToneBin], kToneAmplitude, 0.05);
    music.release();
}

TEST(StandInSongTest, StandInSongsDecode) {
    const char* dataDir = std::getenv("GAME_DATA_DIR");
    if (!dataDir) GTEST_SKIP() << "GAME_DATA_DIR not set";
    std::vector<platform::DirectoryEntry> entries;
    const std::string folder = std::string(dataDir) + "/PlayList";
    if (!platform::listDirectory(folder.c_str(), ".mp3", entries)) GTEST_SKIP() << "no stand-in songs";
    for (const auto& entry : entries) {
        if (entry.isDirectory) continue;
        SCOPED_TRACE(entry.name);
        const int soft = platform::loadSoftSound((folder + "/" + entry.name).c_str());
        ASSERT_NE(soft, -1);
        platform::SoftSoundView view;
        ASSERT_TRUE(platform::softSoundView(soft, &view));
        EXPECT_EQ(view.format.bitsPerSample, 16);
        EXPECT_GT(view.frames, 16384);
        std::vector<float> out(spectrumSize);
        EXPECT_EQ(getSoftSoundSpectrum(soft, -1, 0, 16384, out.data(), spectrumSize), 0);
        platform::deleteSoftSound(soft);
    }
}

// The demo songs are made with their beats in known ranges: the low one on a
// bass and kick below 150 Hz, the high one on bleeps and hats above 1 kHz.
// Summed over the first four seconds of play, the analysis must see that.
TEST(StandInSongTest, StandInSongsShowTheRangesTheyWereMadeWith) {
    const char* dataDir = std::getenv("GAME_DATA_DIR");
    if (!dataDir) GTEST_SKIP() << "GAME_DATA_DIR not set";
    const std::string folder = std::string(dataDir) + "/PlayList/";
    struct Profile {
        int loudestHz = 0;
        double lowEnergy = 0;   // below 200 Hz
        double highEnergy = 0;  // from 1 kHz to 8 kHz
    };
    auto profile = [&](const char* name, Profile& result) {
        const int soft = platform::loadSoftSound((folder + name).c_str());
        if (soft == -1) return false;
        platform::SoftSoundView view;
        EXPECT_TRUE(platform::softSoundView(soft, &view));
        std::vector<double> energy(spectrumSize, 0.0);
        std::vector<float> out(spectrumSize);
        const int step = static_cast<int>(view.format.samplesPerSecond / 60);
        for (int frame = 0; frame < 240; ++frame) {
            EXPECT_EQ(getSoftSoundSpectrum(soft, -1, frame * step, 16384, out.data(), spectrumSize), 0);
            for (int i = 0; i < spectrumSize; ++i) energy[i] += static_cast<double>(out[i]) * out[i];
        }
        platform::deleteSoftSound(soft);
        // Entries 2k and 2k+1 hold bin k; bin k is k * rate / 16384 Hz.
        const double hzPerEntry = view.format.samplesPerSecond / 16384.0 / 2.0;
        int loudest = 0;
        for (int i = 0; i < spectrumSize; ++i) {
            const double hz = i * hzPerEntry;
            if (hz < 200.0) result.lowEnergy += energy[i];
            if (hz >= 1000.0 && hz < 8000.0) result.highEnergy += energy[i];
            if (energy[i] > energy[loudest]) loudest = i;
        }
        result.loudestHz = static_cast<int>(loudest * hzPerEntry);
        return true;
    };
    Profile low, high;
    if (!profile("demo1-low-beat.mp3", low) || !profile("demo3-高音のきらめき.mp3", high)) {
        GTEST_SKIP() << "no stand-in songs";
    }
    EXPECT_LT(low.loudestHz, 150);
    EXPECT_GT(high.highEnergy / high.lowEnergy, 4 * (low.highEnergy / low.lowEnergy));
}
}  // namespace
