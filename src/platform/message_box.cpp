// The modal message box, or its stand-ins for headless runs and tests.
//
// The box is a window of the game's own process, run by its own small event
// loop, rather than a box shown by another process: it then cannot outlive
// the game, and a SIGTERM (which SDL turns into a quit event) reaches the
// game while the box is up.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/detail/core.h"
#include "platform/detail/dialog_parts.h"
#include "platform/detail/x_errors.h"
#include "platform/detail/render.h"
#include "platform/kit.h"

namespace platform {
namespace {

std::function<void(const std::string&, const std::string&)>& handler() {
    static std::function<void(const std::string&, const std::string&)> h;
    return h;
}

void logMessage(const std::string& text, const std::string& caption) {
    std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
}

constexpr int kTextSize = 14;
constexpr int kMargin = 24;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 26;
constexpr int kMinWidth = 220;

class MessageBoxWindow {
public:
    MessageBoxWindow(const char* text, const char* caption) {
        // Hidden until it has its size, which follows from the text.
        window_ = SDL_CreateWindow(caption, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kMinWidth, 100,
                                   SDL_WINDOW_HIDDEN);
        if (!window_) return;
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer_) return;
        text_ = detail::makeDialogText(renderer_, text, kTextSize);
        ok_ = detail::makeDialogText(renderer_, "OK", kTextSize);
        const int width = std::max(kMinWidth, text_.width + 2 * kMargin);
        const int textHeight = std::max(text_.height, kTextSize);
        const int height = kMargin + textHeight + kMargin + kButtonHeight + kMargin / 2;
        SDL_SetWindowSize(window_, width, height);
        SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        textRect_ = SDL_Rect{0, kMargin, width, textHeight};
        button_ = SDL_Rect{(width - kButtonWidth) / 2, kMargin + textHeight + kMargin, kButtonWidth, kButtonHeight};
        // Kept above the game's window, which waits behind it.
        if (SDL_Renderer* game = detail::renderer()) {
            if (SDL_Window* owner = SDL_RenderGetWindow(game)) SDL_SetWindowModalFor(window_, owner);
        }
        SDL_ShowWindow(window_);
        SDL_RaiseWindow(window_);
    }
    ~MessageBoxWindow() {
        detail::destroyDialogText(text_);
        detail::destroyDialogText(ok_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) {
            detail::noteWindowClosing(window_);
            SDL_DestroyWindow(window_);
        }
    }
    MessageBoxWindow(const MessageBoxWindow&) = delete;
    MessageBoxWindow& operator=(const MessageBoxWindow&) = delete;

    bool shown() const { return renderer_ != nullptr; }

    // Runs until the box is closed; true when the process was asked to quit
    // meanwhile.
    bool run() {
        const Uint32 id = SDL_GetWindowID(window_);
        bool held = false;
        draw(held);
        for (;;) {
            SDL_Event e;
            if (!detail::nextEventWithin(e, 100)) {
                draw(held);
                continue;
            }
            switch (e.type) {
                case SDL_QUIT:
                    return true;
                case SDL_WINDOWEVENT:
                    if (e.window.event == SDL_WINDOWEVENT_CLOSE) return e.window.windowID != id;
                    break;
                case SDL_KEYDOWN:
                    switch (e.key.keysym.scancode) {
                        case SDL_SCANCODE_RETURN:
                        case SDL_SCANCODE_KP_ENTER:
                        case SDL_SCANCODE_SPACE:
                        case SDL_SCANCODE_ESCAPE:
                            return false;
                        default:
                            break;
                    }
                    break;
                case SDL_MOUSEBUTTONDOWN:
                    if (e.button.button == SDL_BUTTON_LEFT && e.button.windowID == id)
                        held = detail::rectContains(button_, e.button.x, e.button.y);
                    break;
                case SDL_MOUSEBUTTONUP:
                    if (e.button.button == SDL_BUTTON_LEFT && held && e.button.windowID == id &&
                        detail::rectContains(button_, e.button.x, e.button.y))
                        return false;
                    held = false;
                    break;
                default:
                    break;
            }
            draw(held);
        }
    }

private:
    void draw(bool held) {
        SDL_Renderer* r = renderer_;
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(r, 240, 240, 240, 255);
        SDL_RenderClear(r);
        detail::drawTextCentred(r, text_, textRect_);
        detail::drawPushButton(r, button_, ok_, held, true);
        SDL_RenderPresent(r);
    }

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    detail::DialogText text_, ok_;
    SDL_Rect textRect_{}, button_{};
};

}  // namespace

namespace detail {

bool runMessageBoxWindow(const char* utf8Text, const char* utf8Caption) {
    // Before the kit's start the box brings up the video itself.
    const bool ownVideo = !SDL_WasInit(SDL_INIT_VIDEO);
    if (ownVideo) {
        std::string error;
        if (!startVideo(error)) return false;
    }
    bool shown = false;
    bool quit = false;
    {
        MessageBoxWindow box(utf8Text ? utf8Text : "", utf8Caption ? utf8Caption : "");
        shown = box.shown();
        if (shown) quit = box.run();
    }
    if (ownVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // The game ends as it does when its window is closed: at the next
    // message pump, once start-up has gone on to the main loop.
    if (quit) requestWindowClose();
    return shown;
}

}  // namespace detail

void showMessageBox(const char* text, const char* caption) {
    const std::string t = text ? text : "";
    const std::string c = caption ? caption : "";
    if (handler()) {
        handler()(t, c);
        return;
    }
    const char* mode = std::getenv("GAME_MESSAGE_BOX");
    // A driver that shows nothing: nobody could press OK.
    if ((mode && std::strcmp(mode, "log") == 0) || detail::headlessVideo()) {
        logMessage(t, c);
        return;
    }
    if (!detail::runMessageBoxWindow(t.c_str(), c.c_str())) logMessage(t, c);
}

void setMessageBoxHandler(std::function<void(const std::string& text, const std::string& caption)> h) {
    handler() = std::move(h);
}

}  // namespace platform
