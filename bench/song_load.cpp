// Loading a long song: an MP3 of an hour (and one of three minutes) decoded
// whole by the kit's sound loader, against the decoder alone writing straight
// into a buffer of the song's exact size, measured in the same run. Each load
// runs in a process of its own, so that its processor time and its peak
// memory are its own. Goal: the kit's load costs at most about what the
// decoder alone does, and holds little more memory than the song's samples.
//   bench_song_load [--minutes N] [--runs N] [--keep DIR]
// The songs are made at the start, by the tests' own MP3 maker: one minute of
// tones and noise encoded at 128 kbit/s, 44.1 kHz stereo, repeated (whole MP3 files joined end to end
// decode as one). --keep writes them into DIR and leaves them there.
#include <mpg123.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/detail/audio_pcm.h"
#include "support/media_files.h"

namespace {

namespace fs = std::filesystem;
constexpr int kRate = 44100;

// One minute of three drifting tones over soft noise, like enough to music
// for the decoder to work as hard as it does on a song.
std::vector<uint8_t> encodeMinute() {
    const int frames = 60 * kRate;
    std::vector<int16_t> samples(static_cast<std::size_t>(frames) * 2);
    uint32_t seed = 1;
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double beat = 0.5 + 0.5 * std::sin(2 * M_PI * 2.0 * t);
        const double tone = 0.25 * std::sin(2 * M_PI * (220.0 + 20 * std::sin(t)) * t) +
                            0.15 * beat * std::sin(2 * M_PI * 660.0 * t) + 0.1 * std::sin(2 * M_PI * 3300.0 * t);
        seed = seed * 1664525u + 1013904223u;
        const double noise = 0.05 * (static_cast<double>(seed >> 8) / (1 << 24) - 0.5);
        samples[2 * i] = static_cast<int16_t>(std::lround(32767 * (tone + noise)));
        samples[2 * i + 1] = static_cast<int16_t>(std::lround(32767 * (0.8 * tone - noise)));
    }
    testsupport::Mp3Recipe recipe;
    recipe.rate = kRate;
    recipe.channels = 2;
    recipe.kbps = 128;
    recipe.quality = 5;
    return testsupport::encodeMp3(recipe, samples);
}

bool writeSong(const std::string& path, const std::vector<uint8_t>& minute, int minutes) {
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < minutes; ++i) out.write(reinterpret_cast<const char*>(minute.data()), minute.size());
    return static_cast<bool>(out);
}

struct Load {
    double cpuS = 0, wallS = 0, peakMb = 0;
    int64_t bytes = 0;
    bool ok = false;
};

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

// Runs `load` (returning the decoded bytes, or -1) in a child process: its
// wall time, its processor time and its peak resident memory.
Load inChild(const std::function<int64_t()>& load) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const int64_t bytes = load();
        (void)!write(fds[1], &bytes, sizeof bytes);
        _exit(0);
    }
    close(fds[1]);
    Load r;
    int64_t bytes = -1;
    const bool got = read(fds[0], &bytes, sizeof bytes) == sizeof bytes;
    close(fds[0]);
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status)) return r;
    r.wallS = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.cpuS = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    r.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    r.bytes = bytes;
    r.ok = got && bytes > 0;
    return r;
}

// The kit's load of a song, as the game's music does it.
int64_t kitLoad(const std::string& path) {
    const auto pcm = platform::detail::decodeSoundPath(path.c_str());
    return pcm ? static_cast<int64_t>(pcm->bytes.size()) : -1;
}

// The floor: the decoder reading the file from memory, writing straight into
// one buffer as big as any song may be (its pages are taken only as the
// decoder writes them, so it costs what a buffer of the song's exact size
// does).
struct MemoryFile {
    std::vector<uint8_t> bytes;
    std::size_t at = 0;
};

mpg123_ssize_t readMemory(void* handle, void* buffer, size_t count) {
    auto* f = static_cast<MemoryFile*>(handle);
    const std::size_t n = std::min(count, f->bytes.size() - f->at);
    std::memcpy(buffer, f->bytes.data() + f->at, n);
    f->at += n;
    return static_cast<mpg123_ssize_t>(n);
}

off_t seekMemory(void* handle, off_t offset, int whence) {
    auto* f = static_cast<MemoryFile*>(handle);
    const off_t base = whence == SEEK_CUR ? static_cast<off_t>(f->at) : whence == SEEK_END ? static_cast<off_t>(f->bytes.size()) : 0;
    const off_t to = base + offset;
    if (to < 0 || to > static_cast<off_t>(f->bytes.size())) return -1;
    f->at = static_cast<std::size_t>(to);
    return to;
}

int64_t decoderAlone(const std::string& path) {
    MemoryFile file;
    {
        std::ifstream in(path, std::ios::binary);
        file.bytes.resize(static_cast<std::size_t>(fs::file_size(path)));
        in.read(reinterpret_cast<char*>(file.bytes.data()), static_cast<std::streamsize>(file.bytes.size()));
        if (!in) return -1;
    }
    mpg123_init();
    mpg123_handle* h = mpg123_new(nullptr, nullptr);
    if (!h) return -1;
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    mpg123_format_none(h);
    mpg123_format(h, kRate, MPG123_STEREO, MPG123_ENC_SIGNED_16);
    int64_t total = -1;
    const std::size_t room = platform::detail::kMaxDecodedSoundBytes;
    if (mpg123_replace_reader_handle(h, readMemory, seekMemory, nullptr) == MPG123_OK &&
        mpg123_open_handle(h, &file) == MPG123_OK) {
        std::unique_ptr<uint8_t[]> buffer(new uint8_t[room]);
        std::size_t at = 0;
        for (;;) {
            std::size_t done = 0;
            const int r = mpg123_read(h, buffer.get() + at, std::min<std::size_t>(65536, room - at), &done);
            at += done;
            if ((r != MPG123_OK && r != MPG123_NEW_FORMAT) || at >= room) break;
        }
        total = static_cast<int64_t>(at);
    }
    mpg123_close(h);
    mpg123_delete(h);
    return total;
}

// The least of `runs` loads (by processor time), each in its own process.
Load best(int runs, const std::function<int64_t()>& load) {
    Load best;
    for (int i = 0; i < runs; ++i) {
        const Load r = inChild(load);
        if (r.ok && (!best.ok || r.cpuS < best.cpuS)) best = r;
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    int longMinutes = 60;
    int runs = 3;
    std::string keep;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--minutes") == 0 && i + 1 < argc) longMinutes = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--keep") == 0 && i + 1 < argc) keep = argv[++i];
        else {
            std::fprintf(stderr, "usage: %s [--minutes N] [--runs N] [--keep DIR]\n", argv[0]);
            return 2;
        }
    }
    const std::vector<uint8_t> minute = encodeMinute();
    if (minute.empty()) {
        std::fprintf(stderr, "the encoder refused\n");
        return 1;
    }
    const fs::path dir = keep.empty() ? fs::temp_directory_path() / ("bench_song_load_" + std::to_string(getpid()))
                                      : fs::path(keep);
    fs::create_directories(dir);
    // An idle child's peak: what every load's peak holds before it starts.
    const Load idle = inChild([] { return int64_t{1}; });
    std::printf("song      way             cpu s   wall s   peak MB  (samples MB)\n");
    int status = 0;
    for (const int minutes : {3, longMinutes}) {
        const std::string path = (dir / ("song_" + std::to_string(minutes) + "min.mp3")).string();
        if (!writeSong(path, minute, minutes)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        const Load floor = best(runs, [&] { return decoderAlone(path); });
        const Load kit = best(runs, [&] { return kitLoad(path); });
        if (!floor.ok || !kit.ok) {
            std::fprintf(stderr, "a %d-minute song did not load\n", minutes);
            status = 1;
            continue;
        }
        const double samplesMb = static_cast<double>(kit.bytes) / (1 << 20);
        for (const auto& [name, r] : {std::pair{"decoder alone", floor}, std::pair{"kit's load", kit}}) {
            std::printf("%3d min   %-14s %7.2f  %7.2f  %8.0f  (%.0f)\n", minutes, name, r.cpuS, r.wallS,
                        r.peakMb - idle.peakMb, samplesMb);
        }
        std::printf("%3d min   kit / decoder:  cpu %.2fx, wall %.2fx, peak memory %.2fx\n", minutes,
                    kit.cpuS / floor.cpuS, kit.wallS / floor.wallS,
                    (kit.peakMb - idle.peakMb) / std::max(1.0, floor.peakMb - idle.peakMb));
        if (keep.empty()) fs::remove(path);
    }
    if (keep.empty()) fs::remove(dir);
    return status;
}
