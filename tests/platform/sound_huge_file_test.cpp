// Songs far bigger than any song should be: decoded from the file as it is
// read, never held whole, and refused when their sound would pass the bound.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/detail/audio_pcm.h"
#include "sound_fixtures.h"

namespace {

using namespace soundtest;
using platform::detail::decodeSoundPath;
using platform::detail::kMaxDecodedSoundBytes;

class SoundHugeFile : public ClockAudio {
protected:
    // `head` followed by a hole up to `size` bytes: the file claims its size
    // but takes no room on the disk.
    std::string sparseFile(const std::string& name, const std::vector<uint8_t>& head, uint64_t size) {
        const std::string path = dir.write(name, head);
        std::filesystem::resize_file(path, size);
        return path;
    }

    TempDir dir;
};

constexpr long kHeadroom = 256L << 20;

// A WAV header whose data chunk claims `sampleBytes` of 16-bit stereo.
std::vector<uint8_t> wavHeader(uint32_t sampleBytes) {
    std::vector<uint8_t> v;
    v.reserve(44);
    putTag(v, "RIFF");
    put32(v, 36 + sampleBytes);
    putTag(v, "WAVE");
    putTag(v, "fmt ");
    put32(v, 16);
    put16(v, 1);
    put16(v, 2);
    put32(v, 48000);
    put32(v, 48000 * 4);
    put16(v, 4);
    put16(v, 16);
    putTag(v, "data");
    put32(v, sampleBytes);
    return v;
}

TEST_F(SoundHugeFile, SparseGigabyteFilesLoadInLittleMemoryOrAreRefused) {
    const int songFrames = 20 * 1152;
    const std::vector<uint8_t> song = encodeMp3(44100, 2, songFrames, 440.0);
    struct Case {
        const char* what;
        std::vector<uint8_t> head;
        uint64_t size;
        bool loads;  // with the frames of the song at its start
    };
    const Case cases[] = {
        // Three times the memory the child may take: only the song at the
        // front decodes, read as it goes.
        {"a song followed by 1.5 GB of nothing", song, 1500ull << 20, true},
        // Past twice the bound: refused before a byte is decoded.
        {"a song followed by 3 GB of nothing", song, 3ull << 30, false},
        // The edge of that rule, to the byte.
        {"a song and nothing up to twice the bound", song, 2 * kMaxDecodedSoundBytes, true},
        {"a song and nothing up to twice the bound and a byte", song, 2 * kMaxDecodedSoundBytes + 1, false},
        // Its samples alone would pass the bound.
        {"a WAV claiming 1.2 GB of samples", wavHeader(1200000000u), 44 + 1200000000ull, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_LT(kHeadroom, static_cast<long>(c.size / 4));
        const std::string path = sparseFile("huge.mp3", c.head, c.size);
        const int code = exitCodeWithin(kHeadroom, [&] {
            const int soft = platform::loadSoftSound(path.c_str());
            if (soft == -1) return 1;
            platform::SoftSoundView view;
            if (!platform::softSoundView(soft, &view)) return 2;
            return view.frames >= songFrames && view.frames <= songFrames + 3 * 1152 ? 0 : 3;
        });
        ASSERT_NE(code, -1) << "the load crashed";
        EXPECT_EQ(code, c.loads ? 0 : 1) << "0: loaded the song, 1: refused, 3: another length, 98: threw";
    }
}

TEST_F(SoundHugeFile, ASoundOneByteLongerThanTheBoundIsRefusedNotCut) {
    const std::vector<uint8_t> samples = sinePcm(16, 2, 48000, 1000, 440.0, 0.5);
    std::vector<uint8_t> tone = wavHeader(static_cast<uint32_t>(samples.size()));
    tone.insert(tone.end(), samples.begin(), samples.end());
    const std::string wav = dir.write("tone.wav", tone);
    const std::string mp3 = dir.write("tone.mp3", encodeMp3(44100, 1, 100 * 1152, 440.0));
    for (const std::string& path : {wav, mp3}) {
        SCOPED_TRACE(path);
        const auto whole = decodeSoundPath(path.c_str());
        ASSERT_TRUE(whole);
        const uint64_t bytes = whole->bytes.size();
        EXPECT_FALSE(decodeSoundPath(path.c_str(), bytes - 1));
        const auto atBound = decodeSoundPath(path.c_str(), bytes);
        ASSERT_TRUE(atBound);
        EXPECT_EQ(atBound->frames, whole->frames);
        EXPECT_EQ(atBound->bytes, whole->bytes);
    }
}

// A song of several minutes, longer than what is set aside on the file's word
// alone: its samples are held once, not copied into ever bigger buffers that
// for a moment hold them twice over. Room is set aside for the frames that
// are kept only: a stream that changes its rate midway keeps what came before.
TEST_F(SoundHugeFile, ALongSongHoldsItsSamplesOnceNotTwice) {
    // Ten seconds of 48 kHz stereo, the whole file joined 42 times: seven
    // minutes, 81 MB of samples. Whole MP3 files joined end to end decode
    // as one.
    testsupport::Mp3Recipe recipe;
    recipe.rate = 48000;
    recipe.channels = 2;
    const std::vector<uint8_t> clip =
        testsupport::encodeMp3(recipe, testsupport::sineSamples(48000, 2, 10 * 48000, 440.0, 0.3));
    ASSERT_FALSE(clip.empty());
    constexpr int kClips = 42;
    std::vector<uint8_t> song;
    for (int i = 0; i < kClips; ++i) song.insert(song.end(), clip.begin(), clip.end());
    // Ten seconds of 8 kHz mono at 8 kbit/s, joined up to 2 MB: as frames of
    // the song's own rate they would be hours more.
    testsupport::Mp3Recipe thin;
    thin.rate = 8000;
    thin.kbps = 8;
    const std::vector<uint8_t> tailClip =
        testsupport::encodeMp3(thin, testsupport::sineSamples(8000, 1, 10 * 8000, 300.0, 0.3));
    ASSERT_FALSE(tailClip.empty());
    std::vector<uint8_t> songAndTail = song;
    while (songAndTail.size() < song.size() + (2u << 20)) {
        songAndTail.insert(songAndTail.end(), tailClip.begin(), tailClip.end());
    }
    const std::string clipPath = dir.write("clip.mp3", clip);
    const auto one = decodeSoundPath(clipPath.c_str());
    ASSERT_TRUE(one);
    const uint64_t songBytes = static_cast<uint64_t>(kClips) * one->bytes.size();
    ASSERT_GT(songBytes, 72ull << 20);  // past the 64 MiB set aside on the word of the file

    const std::pair<const char*, const std::vector<uint8_t>*> cases[] = {
        {"the song alone", &song},
        {"the song and then 8 kHz frames", &songAndTail},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        const std::string songPath = dir.write("song.mp3", *bytes);
        // Room for the samples and a quarter more; two copies would not fit.
        const int code = exitCodeWithin(static_cast<long>(songBytes + songBytes / 4), [&] {
            const auto pcm = decodeSoundPath(songPath.c_str());
            if (!pcm) return 1;
            if (pcm->bytes.size() != songBytes) return 2;
            // The first clip decodes as it does alone.
            return std::equal(one->bytes.begin(), one->bytes.end(), pcm->bytes.begin()) ? 0 : 3;
        });
        ASSERT_NE(code, -1) << "the load crashed";
        EXPECT_EQ(code, 0) << "1: refused (no room), 2: another length, 3: other samples, 98: threw";
    }
}

// Room set aside ahead is only a hint: where the machine will not give it,
// the song still loads, its buffer growing as the samples come.
TEST_F(SoundHugeFile, ASongLoadsWhereTheRoomItsLengthAsksForIsRefused) {
#ifdef __SANITIZE_ADDRESS__
    // The address checker's allocator ends the process on the first refused
    // allocation instead of letting it fail.
    GTEST_SKIP() << "a refused allocation is fatal under the address checker";
#endif
    // Without a header that says its length, a song's length is guessed from
    // its size and its first frame: one second at 32 kbit/s (as an encoder
    // might give a quiet start) and then 36 seconds at 320 kbit/s read as six
    // minutes, 64 MB to set aside, for 6.5 MB of samples.
    testsupport::Mp3Recipe quiet;
    quiet.rate = 44100;
    quiet.channels = 2;
    quiet.kbps = 32;
    testsupport::Mp3Recipe loud = quiet;
    loud.kbps = 320;
    std::vector<uint8_t> song = testsupport::encodeMp3(quiet, testsupport::sineSamples(44100, 2, 44100, 440.0, 0.01));
    const std::vector<uint8_t> rest =
        testsupport::encodeMp3(loud, testsupport::sineSamples(44100, 2, 36 * 44100, 440.0, 0.5));
    ASSERT_FALSE(song.empty());
    ASSERT_FALSE(rest.empty());
    song.insert(song.end(), rest.begin(), rest.end());
    const std::string path = dir.write("song.mp3", song);
    const auto whole = decodeSoundPath(path.c_str());
    ASSERT_TRUE(whole);
    ASSERT_GE(whole->frames, 37 * 44100);

    // Room for the samples growing as they come (the old buffer and the new
    // at each step, three times the samples), not for the guess.
    const int code = exitCodeWithin(static_cast<long>(3 * whole->bytes.size()), [&] {
        const auto pcm = decodeSoundPath(path.c_str());
        if (!pcm) return 1;
        return pcm->bytes == whole->bytes ? 0 : 2;
    });
    ASSERT_NE(code, -1) << "the load crashed";
    EXPECT_EQ(code, 0) << "1: refused, 2: other samples, 98: threw";
}

}  // namespace
