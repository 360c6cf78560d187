// Reads every data file once from plain files and once from an LZ archive of
// the same folder, through files by path as the game does, and prints the
// ratio of the two times: the archive path should cost at most 3x the plain
// one. Beside it the plain files opened past the layer: through the layer
// they should cost at most 1.5x that. The folder is one generated here, and
// then the stand-in data ($GAME_DATA_DIR/dat) when it has been made.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "archive_writer.h"
#include "platform/files.h"
#include "archive/plainfile.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

void writeFile(const fs::path& path, const std::vector<uint8_t>& data) {
    fs::create_directories(path.parent_path());
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::exit(1);
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
}

// Pictures, sounds and a font are neither noise nor text: mostly smooth runs
// with some noise, sizes from a few kilobytes to a few hundred.
std::vector<archive_pack::PackFile> generatedFolder() {
    std::mt19937 random(1234);
    std::vector<archive_pack::PackFile> files;
    for (int i = 0; i < 240; ++i) {
        const std::size_t size = 2000 + random() % (i % 10 == 0 ? 600000 : 60000);
        std::vector<uint8_t> data(size);
        uint8_t value = 0;
        for (std::size_t j = 0; j < size; ++j) {
            if (random() % 16 == 0) value = static_cast<uint8_t>(random());
            data[j] = random() % 8 == 0 ? static_cast<uint8_t>(random()) : value;
        }
        files.push_back({"image/set" + std::to_string(i % 6) + "/f" + std::to_string(i) + ".png", data});
    }
    return files;
}

double secondsToRead(const std::vector<std::string>& paths, uint64_t* bytes) {
    std::vector<uint8_t> data;
    const auto start = Clock::now();
    uint64_t total = 0;
    for (const std::string& p : paths) {
        if (!platform::readWholeFile(p.c_str(), data)) {
            std::fprintf(stderr, "cannot read %s\n", p.c_str());
            std::exit(1);
        }
        total += data.size();
    }
    if (bytes) *bytes = total;
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The same files straight from the operating system, past the archive
// layer: what the layer's search for archives adds shows against this.
double secondsToReadDirect(const std::vector<std::string>& paths) {
    std::vector<uint8_t> data;
    const auto start = Clock::now();
    for (const std::string& p : paths) {
        const int h = archive::plainFileOpen(p.c_str());
        data.resize(static_cast<std::size_t>(archive::plainFileLength(h)));
        archive::plainFileRead(data.data(), data.size(), h);
        archive::plainFileClose(h);
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Packs `files` into two folders (plain/dat/..., and packed/dat.DXA alone),
// reads them through the layer in turns, and prints the figures. False when
// the two passes read different byte counts.
bool measure(const std::string& source, std::vector<archive_pack::PackFile> files) {
    files.erase(std::remove_if(files.begin(), files.end(),
                               [](const archive_pack::PackFile& f) { return f.path.back() == '/' || f.path == ".complete"; }),
                files.end());
    char pattern[] = "/tmp/bench_archive_XXXXXX";
    const fs::path root = ::mkdtemp(pattern);
    for (const auto& f : files) writeFile(root / "plain/dat" / f.path, f.data);
    archive_pack::PackOptions options;
    options.compress = true;
    archive_pack::PackedArchive packed;
    archive_pack::buildArchive(files, options, packed);
    writeFile(root / "packed/dat.DXA", packed.bytes);

    std::vector<std::string> paths;
    for (const auto& f : files) paths.push_back("dat/" + f.path);

    const fs::path old = fs::current_path();
    std::vector<double> plainTimes, archiveTimes, directTimes;
    uint64_t plainBytes = 0, archiveBytes = 0;
    const int rounds = std::getenv("BENCH_ROUNDS") ? std::max(1, std::atoi(std::getenv("BENCH_ROUNDS"))) : 9;
    for (int round = 0; round < rounds; ++round) {
        fs::current_path(root / "plain");
        plainTimes.push_back(secondsToRead(paths, &plainBytes));
        directTimes.push_back(secondsToReadDirect(paths));
        fs::current_path(root / "packed");
        archiveTimes.push_back(secondsToRead(paths, &archiveBytes));
    }
    fs::current_path(old);
    fs::remove_all(root);

    const double plain = median(plainTimes);
    const double fromArchive = median(archiveTimes);
    const double direct = median(directTimes);
    const double ratio = fromArchive / plain;
    const double layer = plain / direct;
    std::printf("source: %s\n", source.c_str());
    std::printf("  files: %zu, bytes: %llu (archive %zu bytes, LZ)\n", files.size(),
                static_cast<unsigned long long>(plainBytes), packed.bytes.size());
    std::printf("  plain files:  %.2f ms per pass (median of %d)\n", plain * 1000, rounds);
    std::printf("  LZ archive:   %.2f ms per pass (median of %d)\n", fromArchive * 1000, rounds);
    std::printf("  plain files without the layer: %.2f ms\n", direct * 1000);
    std::printf("  ratio archive/plain: %.2f (goal: at most 3.00) %s\n", ratio, ratio <= 3.0 ? "OK" : "ABOVE GOAL");
    std::printf("  ratio plain through the layer/without it: %.2f (goal: at most 1.50) %s\n", layer,
                layer <= 1.5 ? "OK" : "ABOVE GOAL");
    if (plainBytes != archiveBytes) {
        std::printf("  byte counts differ\n");
        return false;
    }
    return true;
}

}  // namespace

int main() {
    // The generated folder always; the stand-in data too when it has been
    // made.
    bool ok = measure("generated", generatedFolder());
    const char* dataDir = std::getenv("GAME_DATA_DIR");
    if (dataDir && fs::exists(fs::path(dataDir) / "dat/.complete")) {
        std::vector<archive_pack::PackFile> files;
        const std::string source = std::string(dataDir) + "/dat";
        archive_pack::collectFolder(source, files);
        if (!files.empty()) ok = measure(source, std::move(files)) && ok;
    }
    return ok ? 0 : 1;
}
