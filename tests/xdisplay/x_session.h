// What the display tests need to play the real game on an X server of their
// own: a private Xvfb, the game program started on it, the windows it shows,
// clicks and a close as a player and a window manager make them, and a
// display of our own whose first connection is turned away. Every process is
// started here and ended by its own process id.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/game_process.h"

namespace xsession {

// The titles of the game's two windows.
inline const std::string kDialogTitle = "キラメロディア2nd";
inline const std::string kGameTitle = "キラメロディア2nd ver1.00";

// Where the start-up dialog's sizes (1280 x 960, 1024 x 768, 640 x 480) and
// its start button are, in its pixels.
struct Spot {
    int x, y;
};
inline constexpr Spot kSizeSpots[3] = {{125, 60}, {123, 90}, {123, 118}};
inline constexpr Spot kStartButton = {125, 156};

// ":N" for display number N.
std::string displayName(int number);

// Xvfb on a free display number (its own choice, through -displayfd) with
// one 1600 x 1200 screen of `depth` bits, and a connection of ours to it.
class XServer : public testsupport::ChildProcess {
public:
    explicit XServer(int depth);
    ~XServer();
    // False with the reason in `error` when Xvfb is missing or did not start.
    bool start(std::string& error);
    int number() const { return number_; }
    std::string name() const { return displayName(number_); }
    Display* display() const { return display_; }

private:
    int depth_;
    int number_ = -1;
    Display* display_ = nullptr;
};

// The game program started on `display` as a player starts it: with the
// X11 video driver SDL picks for itself, no sound, and `extraEnv`
// (NAME=value) on top; its stderr is kept.
class Game : public testsupport::GameProcess {
public:
    Game(const std::string& display, const std::vector<std::string>& extraEnv);
};

// The first top-level window of `game` titled `title` that is shown, within
// `seconds` and while the game runs; 0 when none came.
Window waitForWindow(Display* d, const std::string& title, Game& game, double seconds);
// The top-level windows shown, with their titles and sizes (for failures).
std::string shownWindows(Display* d);
// The window's size and its place on the screen.
struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};
Geometry geometry(Display* d, Window w);
// A small window of the test's own that takes the input focus.
Window focusThief(Display* d);
// A click with the first button at (x, y) of window `w`, as a window manager
// that raises and focuses a window clicked on passes it through: the focus
// and the press reach the window together.
void clickToFocus(Display* d, Window w, int x, int y);
// A plain click at (x, y) of window `w`.
void click(Display* d, Window w, int x, int y);
// Asks the window to close, as a window manager's close box does. False when
// the window was gone by then, so that nothing could take the close.
bool closeWindow(Display* d, Window w);
// True while the window exists (mapped or not).
bool windowExists(Display* d, Window w);
// The window's pixels as 0xRRGGBB, row by row (empty when they cannot be
// read).
std::vector<uint32_t> windowPixels(Display* d, Window w, int width, int height);

// The top-level windows mapped on a display from the watch's start on, as a
// window manager sees them come; through a connection of its own.
class MapWatch {
public:
    explicit MapWatch(const std::string& display);
    ~MapWatch();
    MapWatch(const MapWatch&) = delete;
    MapWatch& operator=(const MapWatch&) = delete;
    // The windows mapped so far, in order (a window mapped again counts
    // again), but for `ours`.
    std::vector<Window> mapped(const std::vector<Window>& ours);

private:
    Display* display_ = nullptr;
    std::vector<Window> seen_;
};

// How a RefusingDisplay turns away its first connection.
enum class Refusal {
    // Accepted and closed unread, as an X server too busy to greet does.
    CloseUnread,
    // Greeted by the real server, then hung up: the server's greeting is
    // passed on only once the connection takes nothing more, so the client's
    // next request always meets a closed connection.
    HangUpAfterGreeting,
};

// A display number of our own whose first connection is turned away as
// `refusal` says; every later connection is passed on to `target`. Counts
// the connections made.
class RefusingDisplay : public testsupport::ChildProcess {
public:
    explicit RefusingDisplay(Refusal refusal = Refusal::CloseUnread) : refusal_(refusal) {}
    ~RefusingDisplay();
    bool start(int targetNumber, std::string& error);
    std::string name() const { return displayName(number_); }
    // Connections accepted so far (the refused one among them).
    int connections();

private:
    Refusal refusal_;
    int number_ = -1;
    int countPipe_ = -1;
    int counted_ = 0;
    std::string socketPath_, lockPath_;
};

}  // namespace xsession
