// Preloaded into the game program by the start tests: the window takes the
// first frames, then takes no more, as a window whose display has gone away,
// and SDL says why as it would.
#include <SDL.h>
#include <dlfcn.h>

namespace {
// Half a second of play: the start and the first frames of the loop are over.
constexpr int kFramesTaken = 30;
}  // namespace

extern "C" int SDL_UpdateWindowSurface(SDL_Window* window) {
    using Update = int (*)(SDL_Window*);
    static const Update real = reinterpret_cast<Update>(dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface"));
    static int shown = 0;
    if (!real || ++shown > kFramesTaken) return SDL_SetError("the window is gone (stand-in)");
    return real(window);
}
