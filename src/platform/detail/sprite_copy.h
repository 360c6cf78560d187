// Our own copies of small turned sprites onto the back buffer on the
// software renderer, where SDL's per-sprite set-up and its per-pixel additive
// copy cost most of a frame full of bullets. Only src/platform includes this.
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

// Blends the w x h ARGB8888 pixels at `src` onto the ARGB8888 surface `dst`
// by their alpha, as addPixels places and clips them: the same pixels as
// SDL's own blended copy between surfaces of that format at full strength
// (each channel, the alpha taken as 255, weighted by a / 256 and the surface
// by (255 - a) / 256, each truncated; a wholly transparent pixel leaves the
// surface, a wholly opaque one replaces it).
void blendPixels(const uint32_t* src, int srcPitch, int w, int h, SDL_Surface* dst, int x, int y,
                 const SDL_Rect& clip);

// The same for pictures as decoded, in RGBA byte order: the same pixels as
// SDL's blended copy from that format onto the back buffer at full strength
// (each colour moves towards the picture's by (s - d) * a / 256 rounded
// down, the alpha becomes a + d * (255 - a) / 256 truncated; wholly
// transparent and wholly opaque pixels as above).
void blendPicturePixels(const uint8_t* rgba, int srcPitch, int w, int h, SDL_Surface* dst, int x, int y,
                        const SDL_Rect& clip);

}  // namespace platform::detail
