// X errors that come after one of our windows has closed. Only src/platform
// includes this.
#pragma once

#include <SDL.h>

namespace platform::detail {

// Puts our X error handler in place; call before SDL's video starts, so that
// SDL keeps it as the handler it goes back to when its video ends. Does
// nothing where the kit is built without X11.
void installXErrorHandler();
// Remembers `window`'s X window before it is destroyed: a request about it
// that reaches the display server later (SDL's wake-up of a waiting window,
// sent from another thread over a second connection) fails with an error
// that is then reported on stderr instead of ending the process. Nothing for
// windows of other video drivers.
void noteWindowClosing(SDL_Window* window);

}  // namespace platform::detail
