// Pictures decoded into memory for reading their pixels (the hit shapes are
// scanned from them).
#include <memory>

#include "platform/detail/core.h"
#include "platform/detail/handle_table.h"
#include "platform/graphics.h"

namespace platform {
namespace {

detail::HandleTable<detail::Picture>& softImages() {
    static detail::HandleTable<detail::Picture> table(detail::HandleKind::SoftImage);
    return table;
}

}  // namespace

int loadSoftImage(const char* path) {
    auto picture = std::make_unique<detail::Picture>();
    if (!detail::loadPicture(path, *picture)) return -1;
    return softImages().add(std::move(picture));
}

int softImageSize(int image, int* width, int* height) {
    const detail::Picture* picture = softImages().get(image);
    if (!picture) return -1;
    if (width) *width = picture->width;
    if (height) *height = picture->height;
    return 0;
}

int softImagePixel(int image, int x, int y, int* red, int* green, int* blue, int* alpha) {
    const detail::Picture* picture = softImages().get(image);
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

int deleteSoftImage(int image) { return softImages().remove(image) ? 0 : -1; }

namespace detail {
void endSoftImages() { softImages().clear(); }
}  // namespace detail

}  // namespace platform
