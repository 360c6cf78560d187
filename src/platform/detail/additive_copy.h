// Our own additive copy of small turned sprites on the software renderer,
// where SDL's per-pixel copy costs most of a frame full of glowing bullets.
// Only src/platform includes this.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace platform::detail {

// Adds the w x h ARGB8888 pixels at `src` (`srcPitch` bytes a row), each
// weighted by its alpha times `alphaMod` / 255, onto the ARGB8888 surface
// `dst` with their top-left corner at (x, y), within `clip`; the alpha of the
// surface stays. The same pixels as SDL's own additive copy.
void addPixels(const uint32_t* src, int srcPitch, int w, int h, SDL_Surface* dst, int x, int y,
               const SDL_Rect& clip, uint8_t alphaMod);

}  // namespace platform::detail
