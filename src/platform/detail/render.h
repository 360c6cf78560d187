// What the platform modules share of the renderer. Only src/platform
// includes this.
#pragma once

#include <SDL.h>

#include <memory>

#include "platform/detail/core.h"

namespace platform::detail {

// Null before kitStart and after kitEnd.
SDL_Renderer* renderer();
// The 1280 x 960 back buffer: a render-target texture, or, on the software
// renderer, null (the renderer's own target is then backSurface()).
SDL_Texture* backBuffer();
// The back buffer's pixels (ARGB8888) on the software renderer; null on the
// others. Draws queued in the renderer reach it at SDL_RenderFlush.
SDL_Surface* backSurface();
// True when the renderer draws on the processor (SDL's software renderer).
bool softwareRenderer();
// Forgets the renderer softwareRenderer asked about (called when the kit
// ends: a later renderer may come at the same address).
void forgetAskedRenderer();

// Whether the software renderer takes our own shortcuts to SDL's draws that
// give the same pixels: turned sprites added by our own copy, unturned
// pictures copied without SDL's turning, the movie copied without blending.
// On unless switched off; SDL's own paths are what they are measured against.
void setOwnDrawPaths(bool own);

// Draws `src` of the texture (nullptr: all of it) into `dst` on the back
// buffer with the current blend mode, blend parameter and drawing area, turned
// by `angleDegrees` clockwise about the centre of `dst`.
void drawTextureBlended(SDL_Texture* texture, const SDL_Rect* src, const SDL_FRect& dst,
                        double angleDegrees = 0.0);

// ---- Pictures decoded once (picture_decode.cpp) ----

using SharedPicture = std::shared_ptr<const Picture>;
// Reads the file through the file layer and decodes it, or hands back the
// picture already decoded from the same bytes since the last present. Null
// when the file is missing or not a picture we can decode.
SharedPicture loadPictureShared(const char* path);
// Lets go of the pictures kept for later loads (called at every present).
void forgetRecentPictures();
// The same for the textures and the first pictures of movies made from them
// (graphs.cpp).
void forgetRecentGraphs();
// Asks for large pages for a large buffer not yet written.
void adviseLargePages(void* data, std::size_t bytes);

}  // namespace platform::detail
