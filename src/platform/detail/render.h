// What the platform modules share of the renderer. Only src/platform
// includes this.
#pragma once

#include <SDL.h>

namespace platform::detail {

// Null before kitStart and after kitEnd.
SDL_Renderer* renderer();
// The 1280 x 960 back buffer (a render-target texture).
SDL_Texture* backBuffer();

// Draws `src` of the texture (nullptr: all of it) into `dst` on the back
// buffer with the current blend mode, blend parameter and drawing area, turned
// by `angleDegrees` clockwise about the centre of `dst`.
void drawTextureBlended(SDL_Texture* texture, const SDL_Rect* src, const SDL_FRect& dst,
                        double angleDegrees = 0.0);

}  // namespace platform::detail
