// Loading sounds from files: WAV through our own reader, MP3 through the
// decoder, and every kind of bad file refused with -1.

#include <cstdlib>
#include <cstring>

#include "sound_fixtures.h"
#include "support/media_files.h"

namespace {

using namespace soundtest;
using platform::SoftSoundView;
using platform::WaveFormat;

// SoundLoad adds a TempDir to ClockAudio. Looped tests rewrite the same file name in it, so each
// case loads only the bytes it has just written.
class SoundLoad : public ClockAudio {
protected:
    TempDir dir;
};

TEST_F(SoundLoad, WavFormatsLoadWithTheirOwnFormatAndLength) {
    struct Case {
        int bits, channels, rate, frames;
    };
    // The cases cover both sample widths and both channel counts. The last case is a single 16-bit
    // stereo frame, a data chunk of only 4 bytes.
    const Case cases[] = {{8, 1, 11025, 1000}, {8, 2, 22050, 777}, {16, 1, 44100, 4410}, {16, 2, 48000, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bit, " << c.channels << " ch, " << c.rate << " Hz");
        const WaveFormat f = pcmFormat(c.bits, c.channels, c.rate);
        const std::vector<uint8_t> samples = sinePcm(c.bits, c.channels, c.rate, c.frames, 440.0, 0.5);
        const std::string path = dir.write("a.wav", makeWav(f, samples));

        // The playable sound and the soft sound are loaded separately from the same file. The
        // first is checked through its reported format and the second through its samples.
        const int sound = platform::loadSound(path.c_str(), 3);
        ASSERT_NE(sound, -1);
        WaveFormat got;
        ASSERT_EQ(platform::soundWaveFormat(sound, &got), 0);
        EXPECT_EQ(got.formatTag, 1);
        EXPECT_EQ(got.channels, c.channels);
        EXPECT_EQ(got.samplesPerSecond, static_cast<uint32_t>(c.rate));
        EXPECT_EQ(got.bitsPerSample, c.bits);
        // The derived fields follow from the case. For example, 16-bit stereo at 48000 Hz gives a
        // block align of 4 and 192000 bytes a second, and 8-bit mono at 11025 Hz gives 1 and
        // 11025.
        EXPECT_EQ(got.blockAlign, c.channels * c.bits / 8);
        EXPECT_EQ(got.bytesPerSecond, static_cast<uint32_t>(c.rate * c.channels * c.bits / 8));

        const int soft = platform::loadSoftSound(path.c_str());
        ASSERT_NE(soft, -1);
        SoftSoundView view;
        ASSERT_TRUE(platform::softSoundView(soft, &view));
        // Frames and bytes must match the source exactly, and so must the sample bytes. The reader
        // keeps 8-bit data as it is and trims nothing: 777 frames of 8-bit stereo stay 1554 bytes.
        EXPECT_EQ(view.frames, c.frames);
        ASSERT_EQ(view.bytes, samples.size());
        EXPECT_EQ(std::memcmp(view.data, samples.data(), samples.size()), 0);
        // Both handles are released inside the loop, so no case starts with the previous case's
        // sounds still open.
        EXPECT_EQ(platform::releaseHandle(sound), 0);
        EXPECT_EQ(platform::deleteSoftSound(soft), 0);
    }
}

TEST_F(SoundLoad, WavWithExtraChunksAndAnOddPaddedChunkLoads) {
    const WaveFormat f = pcmFormat(16, 1, 8000);
    const std::vector<uint8_t> samples = sinePcm(16, 1, 8000, 100, 300.0, 0.5);
    std::vector<uint8_t> v;
    putTag(v, "RIFF");
    put32(v, 0);  // filled in below
    putTag(v, "WAVE");
    // An unknown chunk comes before the format chunk. Its declared size is 3, so the reader must
    // also step over one pad byte to reach the next even offset. Without that step it would read
    // the next tag one byte early.
    putTag(v, "LIST");
    put32(v, 3);
    v.insert(v.end(), {'a', 'b', 'c', 0});  // odd chunk and its pad byte
    putTag(v, "fmt ");
    put32(v, 18);  // a format chunk with the two-byte extension size
    // The fields go in WAVE order: tag 1, one channel, 8000 Hz, 8000 × 2 = 16000 bytes a second,
    // block align 2 and 16 bits. The final zero is the extension size, which the reader must step
    // over because the chunk declares 18 bytes.
    put16(v, 1);
    put16(v, 1);
    put32(v, 8000);
    put32(v, 16000);
    put16(v, 2);
    put16(v, 16);
    put16(v, 0);
    putTag(v, "data");
    put32(v, static_cast<uint32_t>(samples.size()));
    v.insert(v.end(), samples.begin(), samples.end());
    // The RIFF size counts everything after the 8-byte RIFF header. Here that is 12 + 12 (LIST) +
    // 26 (fmt) + 208 (data) - 8 = 250.
    const uint32_t riff = static_cast<uint32_t>(v.size() - 8);
    std::memcpy(v.data() + 4, &riff, 4);
    const int soft = platform::loadSoftSound(dir.write("b.wav", v).c_str());
    ASSERT_NE(soft, -1);
    SoftSoundView view;
    ASSERT_TRUE(platform::softSoundView(soft, &view));
    // 100 frames come from 200 data bytes at a block align of 2.
    EXPECT_EQ(view.frames, 100);
    EXPECT_EQ(view.format.samplesPerSecond, f.samplesPerSecond);
}

// However many chunks follow the samples (tags, cue points), they are never
// read; before the samples 1,024 chunks (the format among them) are taken,
// and more are noise, as in a sparse file of zeros, which reads as one empty
// chunk every eight bytes.
TEST_F(SoundLoad, ChunksAfterTheSamplesAreNotCountedChunksBeforeThemAre) {
    const std::vector<uint8_t> samples = sinePcm(16, 1, 8000, 100, 300.0, 0.5);
    // Each note is an 8-byte chunk header plus a 2-byte body, 10 bytes in all. Its even size needs
    // no pad, and the index makes the notes differ from one another.
    auto putNotes = [](std::vector<uint8_t>& v, int count) {
        for (int i = 0; i < count; ++i) {
            putTag(v, "note");
            put32(v, 2);
            put16(v, static_cast<uint16_t>(i));
        }
    };
    // A plain WAV cut into its header with the format chunk (the RIFF size is
    // set below) and the data chunk behind it.
    const std::vector<uint8_t> wav = makeWav(pcmFormat(16, 1, 8000), samples);
    // The plain makeWav layout has a 12-byte RIFF header, an 8-byte fmt header and a 16-byte fmt
    // body. So the data chunk starts at byte 36.
    constexpr std::ptrdiff_t kHeadBytes = 12 + 8 + 16;
    const std::vector<uint8_t> head(wav.begin(), wav.begin() + kHeadBytes);
    const std::vector<uint8_t> dataChunk(wav.begin() + kHeadBytes, wav.end());
    std::vector<uint8_t> notes;
    // 3000 notes make 30000 bytes of chunks.
    putNotes(notes, 3000);
    // The format chunk and `count` notes before the data chunk.
    auto notesBeforeSamples = [&](int count) {
        std::vector<uint8_t> v = head;
        putNotes(v, count);
        v.insert(v.end(), dataChunk.begin(), dataChunk.end());
        return v;
    };

    struct Case {
        const char* what;
        std::vector<uint8_t> front;
        uint64_t zeros;  // a hole of zeros after the front
        std::vector<uint8_t> back;
        bool loads;
    };
    // joined takes its first argument by value, so head and dataChunk stay unchanged for the later
    // cases.
    auto joined = [](std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // The 16 MB hole is read as empty chunks of eight zero bytes each. That is 16777216 / 8 =
    // 2,097,152 chunks, far past the limit, so the data chunk behind it is never reached.
    const Case cases[] = {
        {"3,000 chunks after the samples", joined(joined(head, dataChunk), notes), 0, {}, true},
        {"3,000 chunks before the samples", joined(joined(head, notes), dataChunk), 0, {}, false},
        {"1,023 chunks before the samples", notesBeforeSamples(1022), 0, {}, true},
        {"1,024 chunks before the samples", notesBeforeSamples(1023), 0, {}, true},
        {"1,025 chunks before the samples", notesBeforeSamples(1024), 0, {}, false},
        {"16 MB of zeros before the samples", head, 16u << 20, dataChunk, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> front = c.front;
        // The RIFF size takes in the front, the hole and the back, less the 8-byte header, so the
        // declared size agrees with the whole file in every case.
        const uint32_t riff = static_cast<uint32_t>(front.size() + c.zeros + c.back.size() - 8);
        std::memcpy(front.data() + 4, &riff, 4);
        const std::string path = dir.write("many.wav", front);
        // resize_file pads the file with zeros up to front plus zeros. When zeros is 0 it leaves
        // the size as it is.
        std::filesystem::resize_file(path, front.size() + c.zeros);
        // Appending in binary mode puts the back after the hole. An empty back writes nothing.
        std::ofstream(path, std::ios::binary | std::ios::app)
            .write(reinterpret_cast<const char*>(c.back.data()), static_cast<std::streamsize>(c.back.size()));

        const int soft = platform::loadSoftSound(path.c_str());
        // Success is compared with the expectation. Where a file loads, its samples must be intact
        // wherever its chunks sat.
        EXPECT_EQ(soft != -1, c.loads);
        SoftSoundView view;
        if (soft != -1 && platform::softSoundView(soft, &view)) {
            EXPECT_EQ(view.frames, 100);
            ASSERT_EQ(view.bytes, samples.size());
            EXPECT_EQ(std::memcmp(view.data, samples.data(), samples.size()), 0);
        }
    }
}

// Each case breaks a good 16-bit mono WAV in one way.
TEST_F(SoundLoad, BrokenOrForeignFilesGiveMinusOne) {
    const WaveFormat f = pcmFormat(16, 1, 22050);
    // 200 frames of 16-bit mono make 400 data bytes, so the good file is 44 + 400 = 444 bytes.
    const std::vector<uint8_t> good = makeWav(f, sinePcm(16, 1, 22050, 200, 440.0, 0.5));
    // Offsets in the plain layout of makeWav.
    constexpr std::size_t kRiffSize = 4, kChannels = 22, kRate = 24, kBlockAlign = 32, kBits = 34, kDataSize = 40;
    // patched copies the good file and overwrites `width` bytes at `at` in host byte order. Each
    // case therefore changes exactly one field.
    auto patched = [&](std::size_t at, uint32_t value, int width) {
        std::vector<uint8_t> v = good;
        std::memcpy(v.data() + at, &value, static_cast<std::size_t>(width));
        return v;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // cut keeps the 44-byte header and only 56 of the 400 sample bytes the data chunk claims.
    std::vector<uint8_t> cut(good.begin(), good.begin() + 100);
    // noData is the 36-byte header alone: a complete format chunk and nothing after it.
    std::vector<uint8_t> noData(good.begin(), good.begin() + 36);
    std::vector<uint8_t> noFormat = good;
    // Renaming the format tag makes the chunk an unknown one, so the file has samples but no
    // format.
    std::memcpy(noFormat.data() + 12, "junk", 4);
    // emptyData is well formed but its data chunk is zero bytes long, so the sound has no frames.
    std::vector<uint8_t> emptyData = makeWav(f, {});
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    // Zeros pad the picture case to 4000 bytes, so its length alone cannot be what refuses it.
    png.resize(4000, 0);
    std::vector<uint8_t> text(3000, 'a');
    std::vector<uint8_t> noise(20000);
    // A fixed seed run through a linear congruential step, keeping the top byte of each state,
    // gives the same 20000 noise bytes on every run.
    uint32_t seed = 12345;
    for (uint8_t& b : noise) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(seed >> 24);
    }
    const Case cases[] = {
        {"empty file", {}},
        {"riff only", {'R', 'I', 'F', 'F'}},
        {"truncated samples", cut},
        {"riff size past the file", patched(kRiffSize, 100000, 4)},
        {"data size past the file", patched(kDataSize, 100000, 4)},
        {"zero block align", patched(kBlockAlign, 0, 2)},
        {"block align not channels times width", patched(kBlockAlign, 3, 2)},
        {"12-bit samples", patched(kBits, 12, 2)},
        {"no channels", patched(kChannels, 0, 2)},
        {"zero rate", patched(kRate, 0, 4)},
        {"no data chunk", noData},
        {"no format chunk", noFormat},
        {"no samples", emptyData},
        {"picture", png},
        {"text", text},
        {"noise", noise},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.write("bad.wav", c.bytes);
        // Both load paths must refuse every case with -1.
        EXPECT_EQ(platform::loadSound(path.c_str(), 3), -1);
        EXPECT_EQ(platform::loadSoftSound(path.c_str()), -1);
    }
    // A path that does not exist and a null path are refused the same way.
    EXPECT_EQ(platform::loadSound((dir.path() + "/missing.wav").c_str(), 3), -1);
    EXPECT_EQ(platform::loadSoftSound(nullptr), -1);
}

TEST_F(SoundLoad, Mp3DecodesAtItsOwnRateAndChannelsToAboutItsLength) {
    struct Case {
        int rate, channels, frames;
    };
    // One second of 44100 Hz stereo, then half a second of 22050 Hz mono, which is 11025 frames.
    const Case cases[] = {{44100, 2, 44100}, {22050, 1, 11025}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " ch");
        const std::vector<uint8_t> mp3 = encodeMp3(c.rate, c.channels, c.frames, 440.0);
        const std::string path = dir.write("song.mp3", mp3);
        const int soft = platform::loadSoftSound(path.c_str());
        ASSERT_NE(soft, -1);
        SoftSoundView view;
        ASSERT_TRUE(platform::softSoundView(soft, &view));
        EXPECT_EQ(view.format.formatTag, 1);
        EXPECT_EQ(view.format.bitsPerSample, 16);
        EXPECT_EQ(view.format.channels, c.channels);
        EXPECT_EQ(view.format.samplesPerSecond, static_cast<uint32_t>(c.rate));
        EXPECT_EQ(view.format.blockAlign, 2 * c.channels);
        // The encoder adds its delay and pads the last frame.
        EXPECT_GE(view.frames, c.frames - 1152);
        // For 44100 frames the accepted window is 42948 to 47556 frames.
        EXPECT_LE(view.frames, c.frames + 3 * 1152);
        // bytes must be exactly frames times block align. For 16-bit stereo that is 4 bytes a
        // frame.
        EXPECT_EQ(view.bytes, static_cast<std::size_t>(view.frames) * view.format.blockAlign);

        // The playable sound from the same MP3 reports the file's own rate, not the mixer's.
        const int sound = platform::loadSound(path.c_str(), 3);
        ASSERT_NE(sound, -1);
        WaveFormat f;
        ASSERT_EQ(platform::soundWaveFormat(sound, &f), 0);
        EXPECT_EQ(f.samplesPerSecond, static_cast<uint32_t>(c.rate));

        // Half a file still gives what decodes, and never crashes.
        const std::vector<uint8_t> half(mp3.begin(), mp3.begin() + static_cast<std::ptrdiff_t>(mp3.size() / 2));
        // Cutting the file in half must still give a handle with some frames, but fewer than the
        // whole file gives.
        const int cut = platform::loadSoftSound(dir.write("half.mp3", half).c_str());
        ASSERT_NE(cut, -1);
        SoftSoundView cutView;
        ASSERT_TRUE(platform::softSoundView(cut, &cutView));
        EXPECT_LT(cutView.frames, view.frames);
        EXPECT_GT(cutView.frames, 0);
    }
}

TEST_F(SoundLoad, TheGamesDrumLoadsWhenTheStandInDataIsThere) {
    const char* root = std::getenv("GAME_DATA_DIR");
    // The path comes from GAME_DATA_DIR, or from the working directory when that is unset. The
    // test is skipped when no file is there.
    const std::string path = std::string(root ? root : ".") + "/dat/sound/taikofuti.mp3";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no stand-in data at " << path;
    const int sound = platform::loadSound(path.c_str(), 3);
    ASSERT_NE(sound, -1);
    WaveFormat f;
    ASSERT_EQ(platform::soundWaveFormat(sound, &f), 0);
    // Only loose bounds are checked, since this file's exact format is not fixed by the test.
    EXPECT_EQ(f.bitsPerSample, 16);
    EXPECT_GE(f.channels, 1);
    EXPECT_GT(f.samplesPerSecond, 0u);
}

}  // namespace
