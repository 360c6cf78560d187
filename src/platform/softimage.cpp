// Pictures decoded into memory for reading their pixels (the hit shapes are
// scanned from them).
#include <algorithm>
#include <memory>

#include "platform/detail/core.h"
#include "platform/detail/handle_table.h"
#include "platform/detail/render.h"
#include "platform/graphics.h"

namespace platform {
namespace {

// The pixels may be shared with graphs loaded from the same file; they are
// never changed.
struct SoftImage {
    // Shared, so the pixels outlive this handle while other users still hold them.
    detail::SharedPicture picture;
};

// Built on first use, and holds every soft image handle.
detail::HandleTable<SoftImage>& softImages() {
    static detail::HandleTable<SoftImage> table(detail::HandleKind::SoftImage);
    return table;
}

// Returns null for an unknown or deleted handle; every accessor below depends on this.
const detail::Picture* pictureOf(int image) {
    const SoftImage* soft = softImages().get(image);
    return soft ? soft->picture.get() : nullptr;
}

}  // namespace

int loadSoftImage(const char* path) {
    auto soft = std::make_unique<SoftImage>();
    soft->picture = detail::loadPictureShared(path);
    if (!soft->picture) return -1;
    return softImages().add(std::move(soft));
}

// Null output pointers are skipped. Returns -1 only for a bad handle.
int softImageSize(int image, int* width, int* height) {
    const detail::Picture* picture = pictureOf(image);
    if (!picture) return -1;
    if (width) *width = picture->width;
    if (height) *height = picture->height;
    return 0;
}

// Pixels are four RGBA bytes each, row after row.
int softImagePixel(int image, int x, int y, int* red, int* green, int* blue, int* alpha) {
    const detail::Picture* picture = pictureOf(image);
    if (!picture) return -1;
    if (x < 0 || y < 0 || x >= picture->width || y >= picture->height) return -1;
    const uint8_t* p = picture->rgba.data() + (static_cast<std::size_t>(y) * picture->width + x) * 4;
    if (red) *red = p[0];
    if (green) *green = p[1];
    if (blue) *blue = p[2];
    // A picture without transparency is opaque everywhere.
    if (alpha) *alpha = picture->hasAlpha ? p[3] : 255;
    return 0;
}

int softImageRowAlpha(int image, int y, int x, int count, uint8_t* alphas) {
    const detail::Picture* picture = pictureOf(image);
    if (!picture || !alphas || count < 0) return -1;
    // x may equal the width only with a count of 0. For example, with a width of 10, x = 8 and
    // count = 3 fails because 3 > 10 - 8. Comparing against width - x avoids computing x + count.
    if (y < 0 || y >= picture->height || x < 0 || x > picture->width || count > picture->width - x) return -1;
    const uint8_t* p = picture->rgba.data() + (static_cast<std::size_t>(y) * picture->width + x) * 4;
    for (int i = 0; i < count; ++i) alphas[i] = picture->hasAlpha ? p[i * 4 + 3] : 255;
    return 0;
}

int deleteSoftImage(int image) { return softImages().remove(image) ? 0 : -1; }

namespace detail {
// Removes every soft image at once, dropping this table's share of each picture.
void endSoftImages() { softImages().clear(); }
}  // namespace detail

}  // namespace platform
