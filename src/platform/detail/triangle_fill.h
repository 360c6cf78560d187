// Textured triangles (the boss's HP gauges) filled onto the back buffer on
// the software renderer by our own filler, which follows SDL's own rules for
// which pixels a triangle covers, which texel each one shows and how it is
// blended, so that the pixels are SDL's. Only src/platform includes this.
#pragma once

#include <SDL.h>

#include "platform/detail/core.h"
#include "platform/graphics.h"

namespace platform::detail {

// Blends the triangle of `corners` (texture coordinates 0..1 across the
// whole picture) onto the ARGB8888 surface `dst` within `clip`, each pixel
// weighted by the texel's alpha. For white, fully opaque corners only.
void blendTexturedTriangle(const Picture& picture, const Vertex* corners, SDL_Surface* dst, const SDL_Rect& clip);

}  // namespace platform::detail
