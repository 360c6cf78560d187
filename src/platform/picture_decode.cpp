// PNG pictures decoded into RGBA bytes, for graphs and soft images alike.
#include <png.h>

#include <cctype>
#include <cstring>
#include <new>

#include "platform/detail/core.h"
#include "platform/files.h"

namespace platform::detail {
namespace {

// A picture larger than this is refused rather than risking an allocation
// that a broken or hostile header asks for.
constexpr png_uint_32 kMaxSide = 16384;
constexpr uint64_t kMaxPixels = uint64_t{8192} * 8192;

}  // namespace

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
        uint64_t{image.width} * image.height > kMaxPixels) {
        png_image_free(&image);
        return false;
    }
    const bool hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba;
    try {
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
