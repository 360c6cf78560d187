// Text rendered into plain pixels, for platform code that draws text outside
// the font handles (the start-up dialog). Only src/platform includes this.
#pragma once

#include <cstdint>
#include <vector>

namespace platform::detail {

// Renders UTF-8 text with the default face, white, anti-aliased, at a
// character height of `pixelSize`, into 0xAARRGGBB pixels (row by row,
// `width` wide; the colour is white everywhere, coverage is in alpha).
// Works before kitStart: the default face is loaded on demand. Returns false
// when no face is available or pixelSize is out of range (nothing written);
// an empty text gives true with width 0 and no pixels.
bool rasteriseText(const char* utf8, int pixelSize, std::vector<uint32_t>& argb, int& width, int& height);

// How many strings have been rendered into pixels since the process began
// (cache misses of the drawing operations included). Lets tests check that
// text drawn again comes from the cache.
long long textRasterisationCount();

// Drops every cached rendered string (their textures included).
void clearTextCache();
// Number of rendered strings currently held by the cache.
int textCacheSize();

}  // namespace platform::detail
