// PNG pictures decoded into RGBA bytes, for graphs and soft images alike.
#include <png.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "platform/detail/core.h"
#include "platform/detail/render.h"
#include "platform/files.h"
#include "platform/graphics.h"

namespace platform::detail {
namespace {

// A picture larger than this is refused rather than risking an allocation
// that a broken or hostile header asks for.
constexpr png_uint_32 kMaxSide = 16384;
constexpr uint64_t kMaxPixels = uint64_t{8192} * 8192;
// Nor can a file hold more pixels than its bytes make: deflate expands a
// byte into at most 1032, and a row byte holds at most eight one-bit pixels.
// A header that claims more is lying, and is refused before the pixels'
// room is taken.
constexpr uint64_t kMaxPixelsPerFileByte = 1032 * 8;

// Pictures decoded since the last present, by the bytes they came from. The
// start-up loads every picture file two or three times (a graph, its hit
// shape, a second table); equal bytes always decode to equal pixels, so the
// later loads take the first decode. Kept only until the next present, so
// pictures nobody holds do not stay in memory.
struct RecentPicture {
    uint64_t hash = 0;
    std::vector<uint8_t> bytes;
    SharedPicture picture;
};
std::list<RecentPicture>& recentPictures() {
    static std::list<RecentPicture> recent;
    return recent;
}

uint64_t hashOf(const std::vector<uint8_t>& bytes) {
    // FNV-1a over 8-byte words: only narrows the byte comparison down.
    uint64_t h = 0xcbf29ce484222325ull ^ bytes.size();
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        h = (h ^ word) * 0x100000001b3ull;
    }
    for (; i < bytes.size(); ++i) h = (h ^ bytes[i]) * 0x100000001b3ull;
    return h;
}

}  // namespace

void adviseLargePages(void* data, std::size_t bytes) {
    // At start-up, first touches of fresh memory page by page cost more than
    // decoding does; large pages take a five-hundredth of the touches.
    constexpr std::size_t kLargePage = std::size_t{2} << 20;
    if (!data || bytes < 2 * kLargePage) return;
    const auto start = (reinterpret_cast<std::uintptr_t>(data) + kLargePage - 1) & ~(kLargePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kLargePage - 1);
    if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

namespace {

const RecentPicture* findRecent(uint64_t hash, const std::vector<uint8_t>& bytes) {
    for (const RecentPicture& r : recentPictures()) {
        if (r.hash == hash && r.bytes == bytes) return &r;
    }
    return nullptr;
}

// Pictures being decoded on other threads for the loads to come, by the
// paths they were asked for in. A load of one of those paths waits for that
// file's decode only, so the first loads go on while the rest decode.
struct PreparedPictures {
    std::vector<std::string> paths;
    // Each written by the worker that took it, then read only under `lock`
    // once its `done` mark is set.
    std::vector<RecentPicture> decoded;
    std::vector<char> done;  // guarded by `lock`
    std::atomic<std::size_t> next{0};
    std::mutex lock;
    std::condition_variable finished;
    std::vector<std::thread> workers;

    ~PreparedPictures() {
        for (std::thread& t : workers) t.join();
    }

    void work() {
        for (std::size_t i = next++; i < paths.size(); i = next++) {
            const std::string& path = paths[i];
            RecentPicture& slot = decoded[i];
            if (!path.empty() && !pathHasExtension(path.c_str(), ".ogv")) {
                try {
                    auto picture = std::make_shared<Picture>();
                    if (platform::readWholeFile(path.c_str(), slot.bytes) && decodePicture(slot.bytes, *picture)) {
                        slot.hash = hashOf(slot.bytes);
                        slot.picture = std::move(picture);
                    }
                } catch (const std::bad_alloc&) {
                    // Not shared; the file's own load meets the shortage itself.
                }
            }
            if (!slot.picture) slot = RecentPicture{};
            {
                std::lock_guard<std::mutex> guard(lock);
                done[i] = 1;
            }
            finished.notify_all();
        }
    }
};

std::unique_ptr<PreparedPictures>& preparedPictures() {
    static std::unique_ptr<PreparedPictures> prepared;
    return prepared;
}

// The picture prepared for `path`, once decoded, when it came from the same
// bytes; it then joins the recent pictures.
SharedPicture takePrepared(const char* path, uint64_t hash, const std::vector<uint8_t>& bytes) {
    PreparedPictures* prepared = preparedPictures().get();
    if (!prepared) return nullptr;
    for (std::size_t i = 0; i < prepared->paths.size(); ++i) {
        if (prepared->paths[i] != path) continue;
        std::unique_lock<std::mutex> guard(prepared->lock);
        prepared->finished.wait(guard, [&] { return prepared->done[i] != 0; });
        RecentPicture& slot = prepared->decoded[i];
        if (slot.picture && slot.hash == hash && slot.bytes == bytes) {
            recentPictures().push_back(std::move(slot));
            slot = RecentPicture{};
            return recentPictures().back().picture;
        }
    }
    return nullptr;
}

}  // namespace

SharedPicture loadPictureShared(const char* path) {
    if (!path || !*path) return nullptr;
    std::vector<uint8_t> bytes;
    if (!platform::readWholeFile(path, bytes)) return nullptr;
    const uint64_t hash = hashOf(bytes);
    if (const RecentPicture* recent = findRecent(hash, bytes)) return recent->picture;
    if (SharedPicture prepared = takePrepared(path, hash, bytes)) return prepared;
    auto picture = std::make_shared<Picture>();
    if (!decodePicture(bytes, *picture)) return nullptr;
    recentPictures().push_back({hash, std::move(bytes), picture});
    return picture;
}

void forgetRecentPictures() {
    preparedPictures().reset();  // waits for any decode still going
    recentPictures().clear();
    forgetRecentGraphs();
}

bool decodePicture(const std::vector<uint8_t>& bytes, Picture& picture) {
    picture = Picture{};
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) return false;

    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        png_image_free(&image);
        return false;
    }
    if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide ||
        uint64_t{image.width} * image.height > kMaxPixels ||
        uint64_t{image.width} * image.height > uint64_t{bytes.size()} * kMaxPixelsPerFileByte) {
        png_image_free(&image);
        return false;
    }
    const bool hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba;
    try {
        rgba.reserve(PNG_IMAGE_SIZE(image));
        adviseLargePages(rgba.data(), rgba.capacity());
        rgba.resize(PNG_IMAGE_SIZE(image));
    } catch (const std::bad_alloc&) {
        png_image_free(&image);
        return false;
    }
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.hasAlpha = hasAlpha;
    picture.rgba = std::move(rgba);
    png_image_free(&image);
    return true;
}

bool loadPicture(const char* path, Picture& picture) {
    picture = Picture{};
    if (!path || !*path) return false;
    std::vector<uint8_t> bytes;
    if (!platform::readWholeFile(path, bytes)) return false;
    return decodePicture(bytes, picture);
}

bool pathHasExtension(const char* path, const char* extension) {
    if (!path || !extension) return false;
    const std::size_t n = std::strlen(path);
    const std::size_t e = std::strlen(extension);
    if (n < e) return false;
    for (std::size_t i = 0; i < e; ++i) {
        if (std::tolower(static_cast<unsigned char>(path[n - e + i])) !=
            std::tolower(static_cast<unsigned char>(extension[i])))
            return false;
    }
    return true;
}

}  // namespace platform::detail

namespace platform {

void prepareSharedPictures(const std::vector<std::string>& paths) {
    // Decodes still going from an earlier call are waited for and dropped.
    detail::preparedPictures().reset();
    auto prepared = std::make_unique<detail::PreparedPictures>();
    prepared->paths = paths;
    prepared->decoded.resize(paths.size());
    prepared->done.assign(paths.size(), 0);
    // A few workers are enough for a start-up's worth of small files. When
    // none can be started, the pictures are decoded here and now.
    const std::size_t workers = std::min<std::size_t>(
        {std::max(1u, std::thread::hardware_concurrency()), 4, std::max<std::size_t>(paths.size(), 1)});
    detail::PreparedPictures* shared = prepared.get();
    for (std::size_t i = 0; i < workers; ++i) {
        try {
            prepared->workers.emplace_back([shared] { shared->work(); });
        } catch (const std::system_error&) {
            break;
        }
    }
    if (prepared->workers.empty()) prepared->work();
    detail::preparedPictures() = std::move(prepared);
}

}  // namespace platform
