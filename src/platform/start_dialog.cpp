// The start-up dialog: the player picks the window size (the same 1280 x 960
// surface shown at full, 0.8 or half size) before the game window opens.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/detail/core.h"
#include "platform/detail/dialog_parts.h"
#include "platform/detail/x_errors.h"
#include "platform/kit.h"

namespace platform {
namespace {

constexpr int kResultStart = 1;
constexpr int kResultClosed = 2;
constexpr int kAnswerClose = -2;
constexpr double kScales[3] = {1.0, 0.8, 0.5};

std::optional<int>& presetAnswer() {
    static std::optional<int> answer;
    return answer;
}

// The answer to use without showing anything, or -1 to show the dialog.
int effectiveAnswer() {
    if (presetAnswer()) return *presetAnswer();
    if (const char* env = std::getenv("GAME_DIALOG_ANSWER"); env && *env) {
        char* end = nullptr;
        const long value = std::strtol(env, &end, 10);
        if (end && *end == '\0') return static_cast<int>(value);
    }
    return -1;
}

int startWithChoice(int choice) {
    setWindowScale(kScales[choice], -1);
    return kResultStart;
}

// The layout in the dialog's own units, shown at two pixels per unit.
constexpr int kUnit = 2;
constexpr int kTextSize = 14;
constexpr SDL_Rect unitRect(int x, int y, int w, int h) { return {x * kUnit, y * kUnit, w * kUnit, h * kUnit}; }
constexpr SDL_Rect kDialogRect = unitRect(0, 0, 125, 95);
constexpr SDL_Rect kPromptRect = unitRect(16, 11, 92, 8);
constexpr SDL_Rect kRadioRects[3] = {unitRect(38, 25, 49, 10), unitRect(37, 40, 49, 10), unitRect(37, 54, 49, 10)};
constexpr SDL_Rect kButtonRect = unitRect(26, 71, 73, 14);

const char* const kCaption = "キラメロディア2nd";
const char* const kPrompt = "画面サイズを選択してください";
const char* const kChoiceTexts[3] = {"1280×960", "1024×768", "640×480"};
const char* const kButtonText = "ゲームを開始する";

void drawDisc(SDL_Renderer* r, int cx, int cy, int radius, bool filled) {
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            const int d = dx * dx + dy * dy;
            const bool inside = d <= radius * radius;
            const bool rim = inside && d > (radius - 1) * (radius - 1);
            if (filled ? inside : rim) SDL_RenderDrawPoint(r, cx + dx, cy + dy);
        }
    }
}

class Dialog {
public:
    Dialog() {
        window_ = SDL_CreateWindow(kCaption, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kDialogRect.w,
                                   kDialogRect.h, SDL_WINDOW_SHOWN);
        if (!window_) return;
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer_) {
            // The software renderer draws into the window's own pixels, and
            // SDL names why a display gives none only when asked for them.
            (void)SDL_GetWindowSurface(window_);
            return;
        }
        prompt_ = detail::makeDialogText(renderer_, kPrompt, kTextSize);
        for (int i = 0; i < 3; ++i) choices_[i] = detail::makeDialogText(renderer_, kChoiceTexts[i], kTextSize);
        button_ = detail::makeDialogText(renderer_, kButtonText, kTextSize);
    }
    ~Dialog() {
        for (detail::DialogText* t : {&prompt_, &choices_[0], &choices_[1], &choices_[2], &button_})
            detail::destroyDialogText(*t);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) {
            detail::noteWindowClosing(window_);
            SDL_DestroyWindow(window_);
        }
    }
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    bool shown() const { return renderer_ != nullptr; }

    // Runs until the player starts or closes; the result and the choice.
    int run(int& choice) {
        const Uint32 windowId = SDL_GetWindowID(window_);
        bool buttonHeld = false;
        draw(buttonHeld);
        for (;;) {
            SDL_Event e;
            if (!detail::nextEventWithin(e, 250)) {
                draw(buttonHeld);
                continue;
            }
            switch (e.type) {
                case SDL_QUIT:
                    return kResultClosed;
                case SDL_WINDOWEVENT:
                    if (e.window.windowID == windowId && e.window.event == SDL_WINDOWEVENT_CLOSE) return kResultClosed;
                    break;
                case SDL_KEYDOWN:
                    switch (e.key.keysym.scancode) {
                        case SDL_SCANCODE_ESCAPE:
                            return kResultClosed;
                        case SDL_SCANCODE_RETURN:
                        case SDL_SCANCODE_KP_ENTER:
                        case SDL_SCANCODE_SPACE:
                            choice = selected_;
                            return kResultStart;
                        case SDL_SCANCODE_UP:
                        case SDL_SCANCODE_LEFT:
                            selected_ = (selected_ + 2) % 3;
                            break;
                        case SDL_SCANCODE_DOWN:
                        case SDL_SCANCODE_RIGHT:
                            selected_ = (selected_ + 1) % 3;
                            break;
                        default:
                            break;
                    }
                    break;
                case SDL_MOUSEBUTTONDOWN:
                    if (e.button.button != SDL_BUTTON_LEFT) break;
                    for (int i = 0; i < 3; ++i)
                        if (detail::rectContains(kRadioRects[i], e.button.x, e.button.y)) selected_ = i;
                    buttonHeld = detail::rectContains(kButtonRect, e.button.x, e.button.y);
                    break;
                case SDL_MOUSEBUTTONUP:
                    // Like any push button: it acts when released over it.
                    if (e.button.button == SDL_BUTTON_LEFT && buttonHeld &&
                        detail::rectContains(kButtonRect, e.button.x, e.button.y)) {
                        choice = selected_;
                        return kResultStart;
                    }
                    buttonHeld = false;
                    break;
                default:
                    break;
            }
            draw(buttonHeld);
        }
    }

private:
    void draw(bool buttonHeld) {
        SDL_Renderer* r = renderer_;
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(r, 240, 240, 240, 255);
        SDL_RenderClear(r);
        detail::drawTextCentred(r, prompt_, kPromptRect);
        for (int i = 0; i < 3; ++i) {
            const SDL_Rect& box = kRadioRects[i];
            const int cx = box.x + 7;
            const int cy = box.y + box.h / 2;
            SDL_SetRenderDrawColor(r, 255, 255, 255, 255);
            drawDisc(r, cx, cy, 6, true);
            SDL_SetRenderDrawColor(r, 60, 60, 60, 255);
            drawDisc(r, cx, cy, 6, false);
            if (i == selected_) drawDisc(r, cx, cy, 3, true);
            const SDL_Rect label{box.x + 14, box.y, box.w - 14, box.h};
            detail::drawTextCentred(r, choices_[i], label);
        }
        // The default button carries a heavier frame.
        detail::drawPushButton(r, kButtonRect, button_, buttonHeld, true);
        SDL_RenderPresent(r);
    }

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    detail::DialogText prompt_, choices_[3], button_;
    int selected_ = 0;  // 1280x960 is chosen when the dialog opens
};

}  // namespace

void setStartDialogAnswer(int answer) {
    // -1 goes back to the default: the environment's answer, or the dialog.
    if (answer == -1) presetAnswer().reset();
    else presetAnswer() = answer;
}

int showStartDialog() {
    const int answer = effectiveAnswer();
    if (answer >= 0 && answer <= 2) return startWithChoice(answer);
    if (answer == kAnswerClose) return kResultClosed;
    // No display: the dialog cannot be shown, and must not wait unseen for
    // an answer. Start-up goes on without a chosen size, and the kit's start
    // then fails with the reason.
    std::string error;
    if (!detail::startVideo(error)) return kResultStart;
    int result = kResultStart;
    int choice = 0;
    // A driver that shows nothing, asked for by name: nobody could answer,
    // so start at full size.
    if (!detail::headlessVideo()) {
        // A click that brings the dialog to the front also picks what it
        // lands on, as in any dialog; SDL would drop a click that comes
        // within moments of the focus.
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        bool shown = false;
        {
            Dialog dialog;
            shown = dialog.shown();
            if (shown) result = dialog.run(choice);
            // A display that gives the dialog no pixels (an 8-bit palette)
            // gives the game's window none either: start-up goes on without
            // a chosen size, and the kit's start then fails with the reason.
            else std::fprintf(stderr, "the start-up dialog cannot be shown: %s\n", SDL_GetError());
        }
        SDL_ResetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH);
        if (!shown) return kResultStart;
    }
    if (result != kResultStart) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return kResultClosed;
    }
    // The dialog's window is gone; its clicks and keys are not the game's.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_WINDOWEVENT, SDL_LASTEVENT);
    // The video, and its connection to the display, stays up into the game's
    // window (the kit's start holds it too, and its end lets it go): on a
    // busy X server a new connection made just after the last one closed now
    // and then fails, and the game would find no display.
    return startWithChoice(choice);
}

}  // namespace platform
