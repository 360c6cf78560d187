// What the window, drawing, input and time files of the platform share among
// themselves. Only src/platform includes this.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

namespace platform::detail {

// ---- Drawing state (graphics.cpp) ----

// Blend mode none and the whole surface as the drawing area.
void resetDrawState();
struct SavedDrawState {
    int blendMode = 0;
    int blendParameter = 255;
    int left = 0, top = 0, right = 0, bottom = 0;
};
SavedDrawState saveDrawState();
void restoreDrawState(const SavedDrawState& state);
// Sets the renderer's clip rectangle from the drawing area again (after the
// render target changed).
void applyDrawArea();

// ---- Pictures decoded into memory (picture_decode.cpp) ----

struct Picture {
    int width = 0;
    int height = 0;
    bool hasAlpha = false;         // the file carried transparency
    std::vector<uint8_t> rgba;     // width * height * 4 bytes, R G B A
};
// PNG bytes into RGBA; false (and `picture` empty) when they are not a
// picture we can decode.
bool decodePicture(const std::vector<uint8_t>& bytes, Picture& picture);
// Reads the file through the file layer and decodes it.
bool loadPicture(const char* path, Picture& picture);
// Case-insensitive check of a path's extension (with the dot, e.g. ".ogv").
bool pathHasExtension(const char* path, const char* extension);

// ---- Soft images (softimage.cpp) ----
void endSoftImages();

// ---- Console (console.cpp) ----
// Draws the console's lines onto the back buffer (called by present).
void drawConsole();
// Forgets the console's font (called by kitEnd; the text module frees it).
void endConsole();

// ---- Input (input.cpp) ----
void startInput();
void endInput();
// Pads plugged in or out.
void handleInputEvent(const SDL_Event& event);

// ---- Time and random (system.cpp) ----
// Seeds the random source at the kit's start: the fixed seed when one is set
// (setFixedRandomSeed or GAME_RANDOM_SEED), else the clock.
void seedRandomAtStart();

// ---- The window (kit.cpp) ----
// True when SDL runs without a real display (offscreen or dummy driver).
bool headlessVideo();
// Starts SDL's video subsystem. A driver without a visible window is taken
// only when SDL_VIDEODRIVER names it; otherwise, as when no driver starts at
// all, false with `error` saying that no display was found. Where the player
// named no driver and an X display is set, X11 gets a few more tries before
// that: a busy X server now and then fails a new connection's greeting.
bool startVideo(std::string& error);
// Where the kit takes a window's own pixels from (SDL_GetWindowSurface, put
// back by nullptr). A test puts a source in its place that fails, as SDL does
// on a display whose pixel format it cannot write.
void setWindowSurfaceSource(SDL_Surface* (*source)(SDL_Window*));

}  // namespace platform::detail
