/*
 * Writes test pictures as PNG files through libpng's simplified API and manages temporary folders.
 * writePng unpacks 0xAARRGGBB words into packed RGB or RGBA bytes after creating any missing
 * parent folders. TempFolder names each folder from the process id and a per-process counter, so
 * instances in one run or in parallel runs get distinct folders, and it deletes the tree on
 * destruction.
 */
#include "support/pictures.h"

#include <png.h>
#include <unistd.h>

#include <cstring>

namespace testsupport {

bool writePng(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels, bool withAlpha) {
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // Errors here go to ec and are not checked; a folder that could not be made shows up as a
    // failed PNG write.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = withAlpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    const int channels = withAlpha ? 4 : 3;
    std::vector<uint8_t> bytes;
    bytes.reserve(pixels.size() * channels);
    // Bytes go out as R, G, B, then A, the order the RGBA format expects; e.g. 0x80FF2010 becomes
    // FF 20 10 80.
    for (uint32_t p : pixels) {
        bytes.push_back(static_cast<uint8_t>(p >> 16));
        bytes.push_back(static_cast<uint8_t>(p >> 8));
        bytes.push_back(static_cast<uint8_t>(p));
        if (withAlpha) bytes.push_back(static_cast<uint8_t>(p >> 24));
    }
    // The row stride is width times channels because rows are packed, so pixels must hold width ×
    // height entries.
    const bool ok = png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), width * channels, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

TempFolder::TempFolder() {
    // The process id and this counter together keep folder names apart.
    static int counter = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("game_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    // This overload throws when the folder cannot be made, so construction fails then.
    std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
    std::error_code ec;
    // The error_code form keeps the destructor from throwing.
    std::filesystem::remove_all(path_, ec);
}

}  // namespace testsupport
