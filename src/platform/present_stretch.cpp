// The back buffer onto the window's pixels, smoothly scaled whatever their
// format. SDL's linear stretch works only between surfaces of one 32-bit
// format, and its scaled copy between others picks the nearest pixel, which
// drops every other column of a one-pixel stroke at half size.
#include "platform/detail/present_stretch.h"

namespace platform::detail {
namespace {

// True when the window keeps its colours in the same bytes as the back
// buffer; a byte that the window leaves unused may take the back buffer's
// alpha (always opaque there), which nothing reads.
bool sameColourBytes(const SDL_PixelFormat* back, const SDL_PixelFormat* window) {
    return window->BytesPerPixel == 4 && back->BytesPerPixel == 4 && window->Rmask == back->Rmask &&
           window->Gmask == back->Gmask && window->Bmask == back->Bmask &&
           (window->Amask == 0 || window->Amask == back->Amask);
}

}  // namespace

PresentStretch::~PresentStretch() { release(); }

void PresentStretch::release() {
    SDL_FreeSurface(between_);
    between_ = nullptr;
}

int PresentStretch::show(SDL_Surface* back, SDL_Surface* window) {
    if (!back || !window) return -1;
    if (window->w == back->w && window->h == back->h) return SDL_BlitSurface(back, nullptr, window, nullptr);
    if (window->format->format == back->format->format) return SDL_SoftStretchLinear(back, nullptr, window, nullptr);
    if (sameColourBytes(back->format, window->format) && !SDL_MUSTLOCK(window)) {
        // The window's pixels seen as the back buffer's format: the stretch
        // writes them in place, at no more cost than for a window of that
        // format.
        SDL_Surface* view = SDL_CreateRGBSurfaceWithFormatFrom(window->pixels, window->w, window->h, 32,
                                                               window->pitch, back->format->format);
        if (!view) return -1;
        const int result = SDL_SoftStretchLinear(back, nullptr, view, nullptr);
        SDL_FreeSurface(view);
        return result;
    }
    // Stretching before converting touches only the window's pixels twice,
    // not the whole back buffer.
    if (!between_ || between_->w != window->w || between_->h != window->h ||
        between_->format->format != back->format->format) {
        SDL_FreeSurface(between_);
        between_ = SDL_CreateRGBSurfaceWithFormat(0, window->w, window->h, 32, back->format->format);
        if (!between_) return -1;
        SDL_SetSurfaceBlendMode(between_, SDL_BLENDMODE_NONE);
    }
    if (SDL_SoftStretchLinear(back, nullptr, between_, nullptr) != 0) return -1;
    return SDL_BlitSurface(between_, nullptr, window, nullptr);
}

}  // namespace platform::detail
