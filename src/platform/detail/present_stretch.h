// The present's copy of the back buffer onto the window's own pixels on the
// software renderer. Only src/platform includes this.
#pragma once

#include <SDL.h>

namespace platform::detail {

// Shows the 32-bit back buffer on a window's surface: a plain copy when the
// two are the same size, otherwise the back buffer stretched linearly, so
// that thin strokes of text fade instead of dropping out, whatever pixel
// format the window hands out. A window in the back buffer's byte order (with
// or without its alpha byte) is stretched into directly; any other format
// gets the stretch through a surface of the back buffer's format and the
// window's size, kept from one frame to the next, and then converted.
class PresentStretch {
public:
    PresentStretch() = default;
    PresentStretch(const PresentStretch&) = delete;
    PresentStretch& operator=(const PresentStretch&) = delete;
    ~PresentStretch();

    // 0 on success, -1 when SDL refuses a step.
    int show(SDL_Surface* back, SDL_Surface* window);

    // Lets the kept surface go with the window it was made for.
    void release();

private:
    SDL_Surface* between_ = nullptr;
};

}  // namespace platform::detail
