// Pre-turned frames of a sheet for the software renderer, which otherwise
// turns every sprite through temporary pictures of its own on every draw.
// Only src/platform includes this.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/detail/render.h"

namespace platform::detail {

// The largest cache one sheet may take; bigger frames are turned exactly on
// every draw.
constexpr std::size_t kRotationCacheBudgetBytes = std::size_t{5} << 20;

// How many angles a full turn is cut into for a frame of w x h pixels: so
// fine that, at the frame's corners, the nearest cut angle moves a pixel at
// most one pixel from where the exact angle puts it. A multiple of 4, so the
// right angles are exact.
int rotationStepsFor(int frameWidth, int frameHeight);
// The side of the square cell one turned frame is kept in (the same parity
// as the frame's side, so centres fall on the same pixel grid).
int rotationCellSide(int frameWidth, int frameHeight, bool widthParity);
// Bytes a cache of `frames` frames of w x h would take.
std::size_t rotationCacheBytes(int frames, int frameWidth, int frameHeight);

// Turns one frame of `picture` (at frameX, frameY, size w x h) by `radians`
// clockwise into a cell of cellWidth x cellHeight ARGB8888 pixels, the
// frame's centre on the cell's centre, sampling the nearest source pixel.
void turnFrame(const Picture& picture, int frameX, int frameY, int frameWidth, int frameHeight, double radians,
               int cellWidth, int cellHeight, uint32_t* cell);

// Whether drawGraphCentred on the software renderer uses the caches (on
// unless switched off; the exact turn is what the caches are measured
// against).
void setTurnedFramesCached(bool cached);

// The turned frames of every frame of one size in one sheet, in one texture
// of the back buffer's pixel format: one column of cells, the angles of each
// frame in turn. A cell is turned the first time it is drawn.
class RotationCache {
public:
    // Null when the frames do not fit the budget or the texture cannot be
    // made.
    static std::unique_ptr<RotationCache> create(SDL_Renderer* renderer, SharedPicture picture, int frameWidth,
                                                 int frameHeight);
    ~RotationCache();
    RotationCache(const RotationCache&) = delete;
    RotationCache& operator=(const RotationCache&) = delete;

    bool fits(int frameWidth, int frameHeight) const { return frameWidth == frameW_ && frameHeight == frameH_; }
    // The texture and the part of the cell of the frame at (frameX, frameY)
    // turned by the cut angle nearest `radians` that holds visible pixels
    // (empty for a wholly transparent frame), with its place in the cell;
    // false when the frame is not on the sheet's grid.
    bool cellFor(int frameX, int frameY, double radians, SDL_Texture** texture, SDL_Rect* visible, int* offsetX,
                 int* offsetY);
    int cellWidth() const { return cellW_; }
    int cellHeight() const { return cellH_; }

private:
    RotationCache() = default;
    SharedPicture picture_;
    SDL_Texture* texture_ = nullptr;
    int frameW_ = 0, frameH_ = 0;
    int columns_ = 0, rows_ = 0;  // frames across and down the sheet
    int steps_ = 0;
    int cellW_ = 0, cellH_ = 0;
    std::vector<uint8_t> turned_;  // per cell: already turned
    std::vector<SDL_Rect> visible_;  // per cell: its visible pixels, relative to the cell
    std::vector<uint32_t> scratch_;
};

}  // namespace platform::detail
