// Pre-turned frames of a sheet for the software renderer.
#include "platform/detail/rotation_cache.h"

#include <algorithm>
#include <cmath>

namespace platform::detail {
namespace {

constexpr double kTwoPi = 6.28318530717958647692;

// Radius of the circle that the frame's corners sweep as it turns about its centre. For example, a
// 3x4 frame gives 2.5.
double halfDiagonal(int w, int h) { return std::sqrt(double(w) * w + double(h) * h) / 2.0; }

}  // namespace

// Works out how many angles a full turn is cut into: ceil(pi * r), rounded up to a multiple of
// four so that quarter turns fall exactly on a step. For example, a 32x32 frame has r = 22.63,
// giving ceil(71.09) = 72, which is already a multiple of four. With r clamped to at least 1 there
// are never fewer than 4 steps.
int rotationStepsFor(int frameWidth, int frameHeight) {
    // The nearest cut angle is at most half a step away; a pixel at the
    // half diagonal then moves at most r * step / 2 = 1 pixel.
    const double r = std::max(1.0, halfDiagonal(frameWidth, frameHeight));
    const int steps = static_cast<int>(std::ceil(kTwoPi * r / 2.0));
    // Rounds up to a multiple of four, e.g. 71 to 72 and 73 to 76.
    return (steps + 3) / 4 * 4;
}

// Returns a cell side that holds the frame at any angle: the full diagonal rounded up, plus one
// when needed so that the side and the matched frame side are both odd or both even. That keeps
// the margin (side - matched) / 2 whole, so the cell's centre and the frame's centre fall on the
// same sub-pixel spot. For example, a 3x4 frame has a diagonal of 5: the width side stays 5 and
// the height side becomes 6.
int rotationCellSide(int frameWidth, int frameHeight, bool widthParity) {
    int side = static_cast<int>(std::ceil(2.0 * halfDiagonal(frameWidth, frameHeight)));
    const int matched = widthParity ? frameWidth : frameHeight;
    if ((side - matched) % 2 != 0) ++side;
    return side;
}

// Counts 4 bytes per ARGB pixel for every cell of every frame at every step; any non-positive
// argument gives 0.
std::size_t rotationCacheBytes(int frames, int frameWidth, int frameHeight) {
    if (frames <= 0 || frameWidth <= 0 || frameHeight <= 0) return 0;
    return std::size_t(frames) * rotationStepsFor(frameWidth, frameHeight) *
           rotationCellSide(frameWidth, frameHeight, true) * rotationCellSide(frameWidth, frameHeight, false) * 4;
}

// Samples by nearest pixel, mapping the cell's centre onto the frame's centre. Cell pixels whose
// source lies outside the frame become 0, which is transparent. The frame rectangle must lie
// inside the picture, and the cell must hold cellWidth * cellHeight words.
void turnFrame(const Picture& picture, int frameX, int frameY, int frameWidth, int frameHeight, double radians,
               int cellWidth, int cellHeight, uint32_t* cell) {
    // Each cell pixel takes the source pixel under its centre turned back by
    // the angle (clockwise on the screen, y downwards).
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    const double halfCellW = cellWidth / 2.0, halfCellH = cellHeight / 2.0;
    const double halfW = frameWidth / 2.0, halfH = frameHeight / 2.0;
    for (int j = 0; j < cellHeight; ++j) {
        const double dy = j + 0.5 - halfCellH;
        for (int i = 0; i < cellWidth; ++i) {
            const double dx = i + 0.5 - halfCellW;
            const double sx = c * dx + s * dy + halfW;
            const double sy = -s * dx + c * dy + halfH;
            uint32_t argb = 0;
            // The bounds test is done on the doubles before truncation, so a source like -0.3 is
            // left blank instead of being truncated onto column 0.
            if (sx >= 0.0 && sy >= 0.0 && sx < frameWidth && sy < frameHeight) {
                const int px = frameX + static_cast<int>(sx);
                const int py = frameY + static_cast<int>(sy);
                const uint8_t* p = picture.rgba.data() + (static_cast<std::size_t>(py) * picture.width + px) * 4;
                const uint32_t a = picture.hasAlpha ? p[3] : 255;
                // The picture's R, G, B, A bytes are packed into one ARGB word.
                argb = (a << 24) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
            }
            cell[static_cast<std::size_t>(j) * cellWidth + i] = argb;
        }
    }
}

// Cuts the picture into a grid of whole frames from its top-left corner; a leftover strip at the
// right or bottom is ignored. Returns null on bad arguments, on a picture smaller than one frame,
// or when the cache would exceed the budget. No cell is turned here: cellFor fills each one on its
// first request.
std::unique_ptr<RotationCache> RotationCache::create(SDL_Renderer* renderer, SharedPicture picture, int frameWidth,
                                                     int frameHeight) {
    if (!renderer || !picture || frameWidth <= 0 || frameHeight <= 0) return nullptr;
    const int columns = picture->width / frameWidth;
    const int rows = picture->height / frameHeight;
    if (columns <= 0 || rows <= 0) return nullptr;
    if (rotationCacheBytes(columns * rows, frameWidth, frameHeight) > kRotationCacheBudgetBytes) return nullptr;
    std::unique_ptr<RotationCache> cache(new RotationCache);
    cache->frameW_ = frameWidth;
    cache->frameH_ = frameHeight;
    cache->columns_ = columns;
    cache->rows_ = rows;
    cache->steps_ = rotationStepsFor(frameWidth, frameHeight);
    cache->cellW_ = rotationCellSide(frameWidth, frameHeight, true);
    cache->cellH_ = rotationCellSide(frameWidth, frameHeight, false);
    // One column of cells, each cell's pixels one after another in memory:
    // a copy then reads one short stretch instead of rows far apart. Its
    // pixels can be reached (streaming), for our own additive copy.
    cache->texture_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, cache->cellW_,
                                        columns * rows * cache->steps_ * cache->cellH_);
    // The unique_ptr frees the half-built cache, and the destructor skips a null texture.
    if (!cache->texture_) return nullptr;
    cache->turned_.assign(static_cast<std::size_t>(columns) * rows * cache->steps_, 0);
    cache->visible_.assign(cache->turned_.size(), SDL_Rect{0, 0, 0, 0});
    cache->scratch_.resize(static_cast<std::size_t>(cache->cellW_) * cache->cellH_);
    cache->picture_ = std::move(picture);
    return cache;
}

RotationCache::~RotationCache() {
    if (texture_) SDL_DestroyTexture(texture_);
}

// Fails unless frameX and frameY are exact multiples of the frame size inside the grid. The angle
// is brought into [0, 2pi) and rounded to the nearest step. For example, with 72 steps, an angle
// of -0.1 becomes 70.85 steps and rounds to 71, while 359 degrees rounds to 72 and wraps to 0.
bool RotationCache::cellFor(int frameX, int frameY, double radians, SDL_Texture** texture, SDL_Rect* visible,
                            int* offsetX, int* offsetY) {
    if (frameX % frameW_ != 0 || frameY % frameH_ != 0) return false;
    const int column = frameX / frameW_, row = frameY / frameH_;
    if (column < 0 || row < 0 || column >= columns_ || row >= rows_) return false;
    double turn = std::fmod(radians, kTwoPi);
    if (turn < 0.0) turn += kTwoPi;
    const double step = kTwoPi / steps_;
    const int angle = static_cast<int>(std::lround(turn / step)) % steps_;
    const int frame = row * columns_ + column;
    // Cells are laid out frame by frame (frames row-major), with every angle of one frame in
    // sequence.
    const std::size_t index = static_cast<std::size_t>(frame) * steps_ + angle;
    const SDL_Rect rect{0, static_cast<int>(index) * cellH_, cellW_, cellH_};
    if (!turned_[index]) {
        turnFrame(*picture_, frameX, frameY, frameW_, frameH_, angle * step, cellW_, cellH_, scratch_.data());
        // If the upload fails, turned_ stays 0, so the next call tries again.
        if (SDL_UpdateTexture(texture_, &rect, scratch_.data(), cellW_ * 4) != 0) return false;
        // Only the pixels that show are copied when drawing: the corners of
        // a cell are empty at most angles.
        int left = cellW_, top = cellH_, right = -1, bottom = -1;
        for (int y = 0; y < cellH_; ++y) {
            for (int x = 0; x < cellW_; ++x) {
                if ((scratch_[static_cast<std::size_t>(y) * cellW_ + x] >> 24) == 0) continue;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        // A wholly transparent cell gets an empty rectangle.
        visible_[index] = right < 0 ? SDL_Rect{0, 0, 0, 0} : SDL_Rect{left, top, right - left + 1, bottom - top + 1};
        turned_[index] = 1;
    }
    // The caller draws the visible rectangle at the cell's position plus this offset.
    const SDL_Rect& v = visible_[index];
    *texture = texture_;
    *visible = {rect.x + v.x, rect.y + v.y, v.w, v.h};
    *offsetX = v.x;
    *offsetY = v.y;
    return true;
}

}  // namespace platform::detail
