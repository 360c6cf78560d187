// Pieces shared by the platform's own small windows (the start-up dialog and
// the message box): black text drawn into a texture, centred in a box, and
// hit tests of rectangles. Only src/platform includes this.
#pragma once

#include <SDL.h>

namespace platform::detail {

// A line of text rendered once into a texture of its own size.
struct DialogText {
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
};

// Black anti-aliased text in the default face, `pixelSize` high; an empty
// DialogText when it cannot be made (no face, no texture).
DialogText makeDialogText(SDL_Renderer* renderer, const char* utf8, int pixelSize);
void destroyDialogText(DialogText& text);
void drawTextCentred(SDL_Renderer* renderer, const DialogText& text, const SDL_Rect& box);
bool rectContains(const SDL_Rect& rect, int x, int y);
// A push button: face, a frame (heavier for the default button) and its text.
void drawPushButton(SDL_Renderer* renderer, const SDL_Rect& box, const DialogText& text, bool held, bool isDefault);

// The next event, or false once `timeoutMs` have passed without one. Polls
// with short sleeps rather than SDL's waiting: while a window waits, SDL
// wakes it with an event sent over a second X connection when another thread
// queues an event, and one sent as the window closes reaches the display
// server after the window has gone, an error that ended the process.
bool nextEventWithin(SDL_Event& event, Uint32 timeoutMs);

// The message box as a window of this process: modal, with an OK button.
// Returns when it is closed (OK, Enter, Space, Escape or its close box), or
// when the process is asked to quit (a SIGTERM, or the game's window
// closed), in which case the game's window is marked closed so that the
// game ends at its next message pump. False when no window could be shown.
bool runMessageBoxWindow(const char* utf8Text, const char* utf8Caption);

}  // namespace platform::detail
