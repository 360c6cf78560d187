// Starting and ending the platform, the window and its fixed drawing surface,
// the frame's clear / present / message pump, the on-screen console, the
// modal message box and the start-up dialog.
//
// The drawing surface is always 1280 x 960; the window shows it at a scale
// chosen before the start. With a driver that shows nothing, asked for by
// name (SDL_VIDEODRIVER=offscreen or dummy), everything works the same and
// the surface can be read back.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

constexpr int kSurfaceWidth = 1280;
constexpr int kSurfaceHeight = 960;
constexpr int kBackBuffer = -2;

// Settings that must be made before kitStart.
void setKeepRunningWhenInactive(bool keepRunning);
void setWindowResizable(bool resizable);
void setLogFile(bool enabled);
void setFullScreenResolutionMode(int mode);
void setWindowTitle(const char* utf8Title);
void setWindowedMode(bool windowed);
// 0 when accepted. Only 1280 x 960 is supported as the drawing surface.
int setScreenMode(int width, int height, int bitsPerPixel, int refreshRate);
// scaleY < 0 makes the vertical scale equal to the horizontal one.
void setWindowScale(double scaleX, double scaleY);
double windowScaleX();
double windowScaleY();

// 0 on success. Seeds the random source, opens the window, the renderer and
// the audio device (a missing audio device falls back to a silent clock).
// A video driver that shows no window (offscreen, dummy) is used only when
// SDL_VIDEODRIVER names it: without a display the start fails.
int kitStart();
// What made the last kitStart fail, in a line for the player (empty after a
// start that worked).
std::string kitStartError();
// Ends everything the kit holds; returns 0 (also when it never started), or 1
// when a present failed because the window could not show a frame.
int kitEnd();
// Why the last kitEnd returned non-zero, in a line for the player (empty
// when it returned 0).
std::string kitEndError();
bool kitRunning();

// kBackBuffer is the only target; 0 on success.
int setDrawTarget(int target);
// Shows the back buffer (with the console on top); 0 on success. A failure
// is kept for kitEnd's result.
int present();
// Handles pending window events; 0 while the window is open, non-zero once
// it has been closed (and before the start).
int pumpMessages();
// Clears the back buffer to black; 0 on success.
int clearScreen();

// printf-style text for the on-screen console, shown at the top left of every
// later presented frame.
void consolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Every line printed so far (for tests and diagnostics).
std::vector<std::string> consoleLines();

// A modal message with an OK button, in a window of the game's own process.
// Blocks until closed, or until the game is asked to quit (a SIGTERM, or its
// window closed): the game's window then counts as closed at the next
// pumpMessages, so start-up goes on and the game ends as it does elsewhere.
void showMessageBox(const char* text, const char* caption);

// The start-up dialog: three window sizes and a start button. Returns 1 when
// the game is to start (and sets the window scale of the choice), 2 when the
// dialog was closed (close box or Escape). When the game is to start, the
// display connection the dialog opened stays for kitStart to go on with.
int showStartDialog();

// Releases a handle of any kind (graph, picture in memory, font, sound,
// decoded sound); 0 on success, -1 for a bad handle.
int releaseHandle(int handle);

// ---- Hooks for tests and headless runs ----

// Answers the next start-up dialogs without showing them: 0, 1 or 2 selects
// the 1280x960, 1024x768 or 640x480 button and starts; -2 closes the dialog;
// -1 returns to the default: the environment variable GAME_DIALOG_ANSWER
// (same values) when it is set, else the real dialog. With a driver that
// shows nothing, asked for by name, the game starts at 1280x960 without the
// dialog; without a display the dialog returns 1 at once without choosing a
// size (and kitStart then fails).
void setStartDialogAnswer(int answer);
// Replaces the message box (nullptr restores the real one). The environment
// variable GAME_MESSAGE_BOX=log prints the text to stderr instead.
void setMessageBoxHandler(std::function<void(const std::string& text, const std::string& caption)> handler);
// Makes the next pumpMessages report a closed window.
void requestWindowClose();
// The back buffer as 0xAARRGGBB pixels, row by row (kSurfaceWidth wide).
bool readBackBuffer(std::vector<uint32_t>& pixels);
// The window's size in screen pixels (0 x 0 before the start).
void windowSize(int* width, int* height);

}  // namespace platform
