// The kit's life: settings made before the start, the window with its
// renderer and the 1280 x 960 back buffer, the frame's clear / present /
// message pump, and releasing handles of any kind.
#include "platform/kit.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "platform/detail/core.h"
#include "platform/detail/handle_table.h"
#include "platform/detail/modules.h"
#include "platform/detail/present_stretch.h"
#include "platform/detail/render.h"
#include "platform/detail/x_errors.h"
#include "platform/graphics.h"

namespace platform {
namespace {

struct Settings {
    std::string title;
    bool windowed = true;
    bool resizable = false;
    double scaleX = 1.0;
    double scaleY = 1.0;
};

struct KitState {
    bool running = false;
    bool closed = false;
    bool closeRequested = false;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* backBuffer = nullptr;
    // On the software renderer the back buffer is a surface of our own that
    // the renderer draws into (no back-buffer texture then), so the kit can
    // write its pixels directly too.
    SDL_Surface* backSurface = nullptr;
};

Settings& settings() {
    static Settings s;
    return s;
}

KitState& kit() {
    static KitState k;
    return k;
}

std::string& startError() {
    static std::string error;
    return error;
}

// Why the window stopped showing frames; kept past the kit's end for the
// entry point to print.
std::string& showError() {
    static std::string error;
    return error;
}

// Where the kit gets a window's own pixels.
SDL_Surface* (*windowSurfaceSource)(SDL_Window*) = SDL_GetWindowSurface;

// Video drivers that open no window anyone can see.
bool isHeadlessDriver(const char* name) {
    return name && (strcasecmp(name, "offscreen") == 0 || strcasecmp(name, "dummy") == 0 ||
                    strcasecmp(name, "evdev") == 0);
}

// True when `driver` is among the names asked for in SDL_VIDEODRIVER (the
// environment or the hint; a comma-separated list).
bool videoDriverAskedFor(const char* driver) {
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (!driver || !asked) return false;
    const std::size_t length = std::strlen(driver);
    for (const char* at = asked; *at;) {
        const char* end = std::strchr(at, ',');
        if (!end) end = at + std::strlen(at);
        if (static_cast<std::size_t>(end - at) == length && strncasecmp(at, driver, length) == 0) return true;
        at = *end ? end + 1 : end;
    }
    return false;
}

// A connection to a busy X server made just after another one closed (our
// own, when SDL's video starts a second time in one process, or the last
// game's) now and then fails its greeting, and SDL then goes on to a driver
// that shows nothing; a new try a moment later gets through. So, with the
// video ended, X11 gets a few more tries before we say that there is no
// display, where the player named no driver and an X display is set. True
// when X11 now runs.
bool retryX11() {
    const char* display = std::getenv("DISPLAY");
    if (SDL_WasInit(SDL_INIT_VIDEO) || SDL_GetHint(SDL_HINT_VIDEODRIVER) || !display || !*display) return false;
    constexpr int kTries = 3;
    constexpr Uint32 kPauseMs = 100;
    for (int i = 0; i < kTries; ++i) {
        if (i > 0) SDL_Delay(kPauseMs);
        detail::installXErrorHandler();
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
        const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        if (!started) continue;
        const char* driver = SDL_GetCurrentVideoDriver();
        if (driver && strcasecmp(driver, "x11") == 0) return true;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    return false;
}

int scaledSize(int size, double scale) { return std::max(1, static_cast<int>(std::lround(size * scale))); }

// The surface the present keeps between frames for window formats that the
// stretch cannot write directly.
detail::PresentStretch& presentStretch() {
    static detail::PresentStretch stretch;
    return stretch;
}

void destroyWindow() {
    KitState& k = kit();
    if (k.backBuffer) SDL_DestroyTexture(k.backBuffer);
    if (k.renderer) SDL_DestroyRenderer(k.renderer);
    if (k.backSurface) SDL_FreeSurface(k.backSurface);
    if (k.window) {
        detail::noteWindowClosing(k.window);
        SDL_DestroyWindow(k.window);
    }
    presentStretch().release();
    k.backBuffer = nullptr;
    k.backSurface = nullptr;
    k.renderer = nullptr;
    k.window = nullptr;
}

// True when the renderer draws through OpenGL that is itself a rasteriser on
// the processor: with no GPU, Mesa gives one, and it costs two to three times
// what our own software renderer does.
bool drawsThroughSoftwareGl(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name) return false;
    if (std::strncmp(info.name, "opengl", 6) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!getString) return false;
    constexpr unsigned int kGlRenderer = 0x1F01;
    const auto* name = reinterpret_cast<const char*>(getString(kGlRenderer));
    if (!name) return false;
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
        if (strcasestr(name, soft)) return true;
    }
    return false;
}

// `tryGl`: the window was made for OpenGL, so the accelerated renderer can be
// tried on it as it is.
SDL_Renderer* createRenderer(SDL_Window* window, bool tryGl) {
    // Draw calls of one texture (a sheet of bullets) are batched by SDL.
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    if (tryGl) {
        if (SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE)) {
            if (!drawsThroughSoftwareGl(r)) return r;
            SDL_DestroyRenderer(r);
        }
    }
    // The software renderer draws into the back buffer's surface, which the
    // present copies into the window's own pixels (never through a GL
    // texture: see startVideo).
    KitState& k = kit();
    k.backSurface = SDL_CreateRGBSurfaceWithFormat(0, kSurfaceWidth, kSurfaceHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!k.backSurface) return nullptr;
    SDL_SetSurfaceBlendMode(k.backSurface, SDL_BLENDMODE_NONE);
    return SDL_CreateSoftwareRenderer(k.backSurface);
}

bool openWindow() {
    KitState& k = kit();
    const Settings& s = settings();
    Uint32 flags = SDL_WINDOW_SHOWN;
    if (s.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (!s.windowed) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    const int width = scaledSize(kSurfaceWidth, s.scaleX), height = scaledSize(kSurfaceHeight, s.scaleY);
    // The accelerated renderer draws through OpenGL, and SDL makes a window
    // that was not made for it anew (destroyed and shown again) before it
    // tries: so the window is made for OpenGL from the start. A display
    // without OpenGL (an 8-bit palette has no visual for it) gets a plain
    // window and the software renderer.
    const bool tryGl = !detail::headlessVideo();
    if (tryGl)
        k.window = SDL_CreateWindow(s.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                    flags | SDL_WINDOW_OPENGL);
    const bool madeForGl = k.window != nullptr;
    if (!k.window)
        k.window = SDL_CreateWindow(s.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                    flags);
    if (!k.window) return false;
    k.renderer = createRenderer(k.window, madeForGl);
    if (!k.renderer) return false;
    if (k.backSurface) {
        // The present writes into the window's own pixels. A display whose
        // pixel format SDL cannot write (an 8-bit palette) gives none, and a
        // game that could never show a frame must not pass for one that ran.
        if (!windowSurfaceSource(k.window)) return false;
        SDL_SetRenderDrawColor(k.renderer, 0, 0, 0, 255);
        SDL_RenderClear(k.renderer);
        return true;
    }
    k.backBuffer = SDL_CreateTexture(k.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, kSurfaceWidth,
                                     kSurfaceHeight);
    if (!k.backBuffer) return false;
    // The window shows the surface smoothly scaled; copying it is a plain copy.
    SDL_SetTextureScaleMode(k.backBuffer, SDL_ScaleModeLinear);
    SDL_SetTextureBlendMode(k.backBuffer, SDL_BLENDMODE_NONE);
    if (SDL_SetRenderTarget(k.renderer, k.backBuffer) != 0) return false;
    SDL_SetRenderDrawColor(k.renderer, 0, 0, 0, 255);
    SDL_RenderClear(k.renderer);
    return true;
}

}  // namespace

void setKeepRunningWhenInactive(bool) {
    // The game never pauses when its window loses the focus.
}
void setWindowResizable(bool resizable) { settings().resizable = resizable; }
void setLogFile(bool) {
    // The kit keeps no log file.
}
void setFullScreenResolutionMode(int) {
    // Full screen uses the desktop's own mode; nothing to choose.
}
void setWindowTitle(const char* utf8Title) { settings().title = utf8Title ? utf8Title : ""; }
void setWindowedMode(bool windowed) { settings().windowed = windowed; }

int setScreenMode(int width, int height, int bitsPerPixel, int refreshRate) {
    if (width != kSurfaceWidth || height != kSurfaceHeight || bitsPerPixel != 32) return -1;
    if (refreshRate != 60 && refreshRate > 0) return -1;
    return 0;
}

void setWindowScale(double scaleX, double scaleY) {
    if (!std::isfinite(scaleX) || scaleX <= 0.0 || scaleX > 8.0) return;
    if (scaleY < 0.0) scaleY = scaleX;
    if (!std::isfinite(scaleY) || scaleY <= 0.0 || scaleY > 8.0) return;
    settings().scaleX = scaleX;
    settings().scaleY = scaleY;
    if (kit().window)
        SDL_SetWindowSize(kit().window, scaledSize(kSurfaceWidth, scaleX), scaledSize(kSurfaceHeight, scaleY));
}

double windowScaleX() { return settings().scaleX; }
double windowScaleY() { return settings().scaleY; }

int kitStart() {
    KitState& k = kit();
    if (k.running) return 0;
    std::string& error = startError();
    error.clear();
    showError().clear();
    // Where the start-up dialog left its video running, this takes one more
    // hold on it rather than a new start (SDL counts the holds), and the
    // kit's end lets both go: SDL's X11 video, ended and started again in one
    // process, now and then comes back without the display.
    if (!detail::startVideo(error)) {
        SDL_Quit();
        return -1;
    }
    // Pads are welcome but not needed.
    if (SDL_InitSubSystem(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0 && SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
        error = std::string("cannot start the event queue: ") + SDL_GetError();
        SDL_Quit();
        return -1;
    }
    detail::seedRandomAtStart();
    detail::startFiles();
    // Without an audio device the sounds run on a clock; the game goes on.
    (void)detail::startAudio();
    detail::startText();
    if (!openWindow()) {
        error = std::string("cannot open the game window: ") + SDL_GetError();
        detail::endText();
        detail::endAudio();
        detail::endFiles();
        destroyWindow();
        SDL_Quit();
        return -1;
    }
    k.running = true;
    k.closed = false;
    k.closeRequested = false;
    detail::resetDrawState();
    detail::startInput();
    return 0;
}

int kitEnd() {
    KitState& k = kit();
    if (!k.running) return 0;
    detail::endConsole();
    detail::endText();
    detail::endAudio();
    detail::endGraphics();
    detail::endFiles();
    detail::endInput();
    destroyWindow();
    SDL_Quit();
    k.running = false;
    return showError().empty() ? 0 : 1;
}

bool kitRunning() { return kit().running; }

std::string kitStartError() { return startError(); }
std::string kitEndError() { return showError(); }

int setDrawTarget(int target) {
    KitState& k = kit();
    if (!k.running || target != kBackBuffer) return -1;
    if (SDL_GetRenderTarget(k.renderer) != k.backBuffer) {
        if (SDL_SetRenderTarget(k.renderer, k.backBuffer) != 0) return -1;
        detail::applyDrawArea();
    }
    return 0;
}

namespace {

// The software renderer's present: the back buffer's surface into the
// window's pixels, smoothly scaled where the window is another size.
bool showBackSurface() {
    KitState& k = kit();
    if (SDL_RenderFlush(k.renderer) != 0) return false;
    SDL_Surface* window = windowSurfaceSource(k.window);
    if (!window) return false;
    const int result = presentStretch().show(k.backSurface, window);
    return SDL_UpdateWindowSurface(k.window) == 0 && result == 0;
}

// The main loop ends at a present that fails; the kit's end then returns
// non-zero, so that a window nobody could see does not end as a game that was
// played and closed.
int presentFailed() {
    const char* reason = SDL_GetError();
    showError() = std::string("the game window cannot show a frame: ") +
                  (reason && *reason ? reason : "SDL gave no reason");
    return -1;
}

}  // namespace

int present() {
    KitState& k = kit();
    if (!k.running) return -1;
    detail::drawConsole();
    // Pictures are shared between loads of one frame (the start-up) only.
    detail::forgetRecentPictures();
    if (k.backSurface) return showBackSurface() ? 0 : presentFailed();
    if (SDL_SetRenderTarget(k.renderer, nullptr) != 0) return presentFailed();
    // The back buffer covers the whole window, so the window is not cleared
    // first.
    const int result = SDL_RenderCopy(k.renderer, k.backBuffer, nullptr, nullptr);
    SDL_RenderPresent(k.renderer);
    if (SDL_SetRenderTarget(k.renderer, k.backBuffer) != 0) return presentFailed();
    detail::applyDrawArea();
    return result == 0 ? 0 : presentFailed();
}

int pumpMessages() {
    KitState& k = kit();
    if (!k.running) return -1;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) k.closed = true;
        else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) k.closed = true;
        else detail::handleInputEvent(event);
    }
    if (k.closeRequested) k.closed = true;
    return k.closed ? -1 : 0;
}

int clearScreen() {
    KitState& k = kit();
    if (!k.running) return -1;
    SDL_SetRenderDrawColor(k.renderer, 0, 0, 0, 255);
    return SDL_RenderClear(k.renderer) == 0 ? 0 : -1;
}

int releaseHandle(int handle) {
    switch (detail::kindOfHandle(handle)) {
        case detail::HandleKind::Graph:
            return deleteGraph(handle);
        case detail::HandleKind::SoftImage:
            return deleteSoftImage(handle);
        case detail::HandleKind::Font:
            return detail::releaseFontHandle(handle);
        case detail::HandleKind::Sound:
        case detail::HandleKind::SoftSound:
            return detail::releaseSoundHandle(handle);
        default:
            return -1;
    }
}

void requestWindowClose() { kit().closeRequested = true; }

bool readBackBuffer(std::vector<uint32_t>& pixels) {
    KitState& k = kit();
    pixels.clear();
    if (!k.running) return false;
    pixels.resize(static_cast<std::size_t>(kSurfaceWidth) * kSurfaceHeight);
    if (SDL_GetRenderTarget(k.renderer) != k.backBuffer) SDL_SetRenderTarget(k.renderer, k.backBuffer);
    const SDL_Rect all{0, 0, kSurfaceWidth, kSurfaceHeight};
    if (SDL_RenderReadPixels(k.renderer, &all, SDL_PIXELFORMAT_ARGB8888, pixels.data(), kSurfaceWidth * 4) != 0) {
        pixels.clear();
        return false;
    }
    return true;
}

void windowSize(int* width, int* height) {
    int w = 0, h = 0;
    if (kit().window) SDL_GetWindowSize(kit().window, &w, &h);
    if (width) *width = w;
    if (height) *height = h;
}

namespace detail {

SDL_Renderer* renderer() { return kit().renderer; }
SDL_Texture* backBuffer() { return kit().backBuffer; }
SDL_Surface* backSurface() { return kit().backSurface; }

void setWindowSurfaceSource(SDL_Surface* (*source)(SDL_Window*)) {
    windowSurfaceSource = source ? source : SDL_GetWindowSurface;
}

bool headlessVideo() {
    const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
    if (!driver) driver = std::getenv("SDL_VIDEODRIVER");
    return isHeadlessDriver(driver);
}

bool startVideo(std::string& error) {
    // A write to a display connection that the server has closed must come
    // back as an error that the start can try again or report; left to its
    // default, SIGPIPE would end the game without a word.
    std::signal(SIGPIPE, SIG_IGN);
    // Window pixels are always written by the processor, never through a GL
    // texture that SDL would otherwise put behind them. SDL decides that once
    // for the whole video, at the first window whose pixels are asked for
    // (the start-up dialog's, which stays up into the game's window), and a
    // window given such a texture is made anew for OpenGL. Where GL runs on
    // a GPU the game draws through its accelerated renderer, which needs no
    // window pixels; where it runs on the processor (no GPU) that texture
    // costs two to three times what the plain copy does.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Before SDL's video: SDL keeps the handler it finds and puts it back
    // when its video ends, which is when late errors are read.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) installXErrorHandler();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("no display found: ") + SDL_GetError();
        return false;
    }
    // Without a display SDL falls back on a driver that shows nothing; the
    // game would then run, or wait for an answer, where nobody can see it.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (isHeadlessDriver(driver) && !videoDriverAskedFor(driver)) {
        const std::string fallback = driver;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (retryX11()) return true;
        error = "no display found (only the " + fallback +
                " video driver, which shows no window, could start; name it in SDL_VIDEODRIVER to run without a "
                "display)";
        return false;
    }
    return true;
}

}  // namespace detail
}  // namespace platform
