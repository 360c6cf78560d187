// Xlib's default error handler ends the process. An error about a window we
// have already destroyed is only late news, so it is reported and passed
// over; every other error goes on to the handler that was there before.
#include "platform/detail/x_errors.h"

#include <SDL_syswm.h>

#if defined(GAME_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>

#include <array>
#include <atomic>
#include <cstdio>

namespace platform::detail {
namespace {

// The last few windows we closed; the handler may run on whichever thread
// reads a connection's errors, so the list takes no lock.
std::array<std::atomic<unsigned long>, 16> closedWindows{};
std::atomic<unsigned> nextClosed{0};
XErrorHandler previousHandler = nullptr;

int onXError(Display* display, XErrorEvent* error) {
    for (const std::atomic<unsigned long>& id : closedWindows) {
        if (id.load() != 0 && id.load() == error->resourceid) {
            std::fprintf(stderr, "X error %d (request %d) about window 0x%lx, already closed: passed over\n",
                         error->error_code, error->request_code, error->resourceid);
            return 0;
        }
    }
    return previousHandler ? previousHandler(display, error) : 0;
}

}  // namespace

void installXErrorHandler() {
    const XErrorHandler current = XSetErrorHandler(onXError);
    if (current != onXError) previousHandler = current;
}

void noteWindowClosing(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    closedWindows[nextClosed++ % closedWindows.size()].store(info.info.x11.window);
}

}  // namespace platform::detail

#else

namespace platform::detail {

void installXErrorHandler() {}
void noteWindowClosing(SDL_Window*) {}

}  // namespace platform::detail

#endif
