// The play list, loading songs and the music manager, in a play-list folder
// made for the test: one real song with a known tone and several broken ones.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifdef GAME_TEST_HAVE_LAME
#include <lame/lame.h>
#endif

#include "app/parameter.h"
#include "game/boss.h"
#include "game/enemy_manager.h"
#include "music/music.h"
#include "game/music_manager.h"
#include "music/fft_magnitudes.h"
#include "pcm_fixture.h"
#include "platform/files.h"
#include "platform/kit.h"
#include "platform/sound.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRate = 44100;
constexpr int kToneSeconds = 3;
// The tone falls exactly on bin 372 of a 16384-frame window.
constexpr int kToneBin = 372;
constexpr double kToneAmplitude = 0.5;

enum Song { Tone = 0, Empty = 1, Truncated = 2, Text = 3, Shout = 4, Gone = 5, SongCount = 6 };

bool haveTone = false;
bool kitStarted = false;
std::string originalDirectory;

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

#ifdef GAME_TEST_HAVE_LAME
// A stereo MP3 of a tone with the gapless tag, so decoders know its length.
bool encodeTone(const fs::path& path) {
    const int frames = kRate * kToneSeconds;
    std::vector<short> left(frames), right(frames);
    for (int m = 0; m < frames; ++m) left[m] = right[m] = static_cast<short>(toneSample(m, kToneBin, 16384, kToneAmplitude));
    lame_global_flags* lame = lame_init();
    if (!lame) return false;
    lame_set_in_samplerate(lame, kRate);
    lame_set_out_samplerate(lame, kRate);
    lame_set_num_channels(lame, 2);
    lame_set_brate(lame, 192);
    lame_set_quality(lame, 5);
    lame_set_bWriteVbrTag(lame, 1);
    bool ok = lame_init_params(lame) >= 0;
    FILE* file = ok ? std::fopen(path.c_str(), "wb+") : nullptr;
    if (file) {
        std::vector<unsigned char> out(static_cast<std::size_t>(frames) * 5 / 4 + 7200);
        int bytes = lame_encode_buffer(lame, left.data(), right.data(), frames, out.data(), static_cast<int>(out.size()));
        ok = bytes >= 0 && std::fwrite(out.data(), 1, bytes, file) == static_cast<std::size_t>(bytes);
        bytes = lame_encode_flush(lame, out.data(), static_cast<int>(out.size()));
        ok = ok && bytes >= 0 && std::fwrite(out.data(), 1, bytes, file) == static_cast<std::size_t>(bytes);
        lame_mp3_tags_fid(lame, file);
        std::fclose(file);
    }
    lame_close(lame);
    return ok && file;
}
#else
bool encodeTone(const fs::path&) { return false; }
#endif

class PlayListEnvironment : public testing::Environment {
public:
    void SetUp() override {
        char pattern[] = "/tmp/music_test_XXXXXX";
        root = mkdtemp(pattern);
        const fs::path list = root / "PlayList";
        fs::create_directories(list / "05_folder.mp3");
        haveTone = encodeTone(list / "01_tone.mp3");
        if (!haveTone) writeFile(list / "01_tone.mp3", "no encoder");
        writeFile(list / "02_empty.mp3", "");
        // Cut before the end of the first audio frame.
        writeFile(list / "03_truncated.mp3", readFile(list / "01_tone.mp3").substr(0, 100));
        writeFile(list / "04_text.mp3", "This is a shopping list, not a song.\n");
        writeFile(list / "06_SHOUT.MP3", "LOUD TEXT");
        writeFile(list / "07_gone.mp3", "removed after the scan");
        writeFile(list / "readme.txt", "not listed");

        char cwd[4096];
        if (getcwd(cwd, sizeof cwd)) originalDirectory = cwd;
        fs::current_path(root);
        kitStarted = platform::kitStart() == 0;
        Music::getInstance();  // the scan, once, as at start-up
        fs::remove(list / "07_gone.mp3");
    }

    void TearDown() override {
        if (kitStarted) platform::kitEnd();
        if (!originalDirectory.empty()) fs::current_path(originalDirectory);
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    fs::path root;
};

[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new PlayListEnvironment);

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
    if (!haveTone) GTEST_SKIP() << "no MP3 encoder for the test song";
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
    if (!haveTone) GTEST_SKIP() << "no MP3 encoder for the test song";
    if (!kitStarted) GTEST_SKIP() << "the kit does not start here";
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

TEST(MusicManagerTest, StandInSongsDecode) {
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
TEST(MusicManagerTest, StandInSongsShowTheRangesTheyWereMadeWith) {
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
