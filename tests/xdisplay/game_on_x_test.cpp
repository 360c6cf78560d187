// The real game on a real X display (a private Xvfb), as a player meets it:
// the size chosen by clicks in the start-up dialog while another window has
// the focus, the game window at that size showing the smooth stretch of the
// game's picture on displays of 24 and 16 bits, a close that ends with 0 and
// nothing on stderr; a display the game cannot draw on refused with the
// reason; and a display that refuses the first connection tried again.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>

#include "game_driver.h"
#include "platform/kit.h"
#include "x_session.h"

using namespace xsession;

namespace {

// The window sizes the dialog's three choices give.
constexpr int kSizes[3][2] = {{1280, 960}, {1024, 768}, {640, 480}};

// Without Xvfb nothing here can run; in CI that is a failure, not a skip.
#define START_SERVER_OR_SKIP(server)                                                        \
    do {                                                                                    \
        std::string why;                                                                    \
        if (!(server).start(why)) {                                                         \
            const char* ci = std::getenv("CI");                                             \
            if (ci && std::string(ci) == "true") FAIL() << why;                             \
            GTEST_SKIP() << why;                                                            \
        }                                                                                   \
    } while (0)

// The title screen as the game draws it into its 1280 x 960 back buffer,
// drawn headless by the real scenes: what the window must show stretched.
const std::vector<uint32_t>& titleFrame() {
    static const std::vector<uint32_t> frame = [] {
        driver::Options options;
        const char* data = std::getenv("GAME_DATA_DIR");
        options.dataDir = data ? data : ".";
        driver::GameDriver game(options);
        for (int i = 0; i < 3; ++i) game.step();
        std::vector<uint32_t> pixels;
        platform::readBackBuffer(pixels);
        return pixels;
    }();
    return frame;
}

// The title frame stretched linearly to the window's size, as 0xRRGGBB.
std::vector<uint32_t> stretchedTitle(int width, int height) {
    const std::vector<uint32_t>& frame = titleFrame();
    std::vector<uint32_t> out;
    if (frame.size() != static_cast<std::size_t>(platform::kSurfaceWidth) * platform::kSurfaceHeight) return out;
    SDL_Surface* back = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(frame.data()), platform::kSurfaceWidth,
                                                           platform::kSurfaceHeight, 32, platform::kSurfaceWidth * 4,
                                                           SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* window = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (back && window && SDL_SoftStretchLinear(back, nullptr, window, nullptr) == 0) {
        for (int y = 0; y < height; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(window->pixels) +
                                                                y * window->pitch);
            for (int x = 0; x < width; ++x) out.push_back(row[x] & 0xFFFFFF);
        }
    }
    SDL_FreeSurface(window);
    SDL_FreeSurface(back);
    return out;
}

// Pixels that change from frame to frame: the frames-per-second meter at the
// top left and the blinking prompt at the bottom, with the stretch's reach
// around them.
bool changesByFrame(int x, int y, int width) {
    const double scale = static_cast<double>(platform::kSurfaceWidth) / width;
    const double sx = x * scale, sy = y * scale;
    const double margin = 3 * scale;
    return (sx < 240 + margin && sy < 48 + margin) || sy > 880 - margin;
}

// Pixels of the window that differ from the stretch by more than `tolerance`
// in a channel, outside what changes by frame.
int pixelsOff(const std::vector<uint32_t>& shown, const std::vector<uint32_t>& expected, int width, int tolerance) {
    if (shown.size() != expected.size() || shown.empty()) return -1;
    int off = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const int x = static_cast<int>(i % width), y = static_cast<int>(i / width);
        if (changesByFrame(x, y, width)) continue;
        for (int shift : {0, 8, 16}) {
            const int a = static_cast<int>((shown[i] >> shift) & 0xff), b = static_cast<int>((expected[i] >> shift) & 0xff);
            if (std::abs(a - b) > tolerance) {
                ++off;
                break;
            }
        }
    }
    return off;
}

// What the test saw when a wait ran out: whether the game still runs (or how
// it ended), the windows shown, and what the game said on stderr.
std::string whatWasSeen(Display* d, Game& game) {
    std::string seen = "the game ";
    int status = -1;
    if (game.running()) seen += "still runs";
    else if (game.wait(0, status)) seen += "ended with status " + std::to_string(status);
    seen += "; windows shown: " + shownWindows(d);
    const std::string err = game.stderrText();
    seen += "stderr: " + (err.empty() ? std::string("(nothing)") : err);
    return seen;
}

// The windows the game mapped during its start, for a failure message.
std::string listed(const std::vector<Window>& windows) {
    std::string list;
    for (const Window w : windows) list += (list.empty() ? "" : ", ") + std::to_string(w);
    return list;
}

struct Depth {
    int bits;
    // What a channel may lose to the display's fewer bits.
    int tolerance;
};

TEST(GameOnX, TheDialogsClickedSizeShowsTheStretchedPictureAndClosesWithZero) {
    ASSERT_FALSE(titleFrame().empty()) << "the title frame could not be drawn headless";
    for (const Depth depth : {Depth{24, 0}, Depth{16, 8}}) {
        XServer server(depth.bits);
        START_SERVER_OR_SKIP(server);
        Display* d = server.display();
        for (int choice = 0; choice < 3; ++choice) {
            const int width = kSizes[choice][0], height = kSizes[choice][1];
            SCOPED_TRACE("depth " + std::to_string(depth.bits) + ", " + std::to_string(width) + "x" +
                         std::to_string(height));
            MapWatch maps(server.name());
            Game game(server.name(), {});
            const Window dialog = waitForWindow(d, kDialogTitle, game, 30);
            ASSERT_NE(dialog, 0u) << "no dialog within 30 s; " << whatWasSeen(d, game);
            // Another window has the focus; the click on a size brings the
            // dialog to the front and must pick that size as well.
            const Window other = focusThief(d);
            clickToFocus(d, dialog, kSizeSpots[choice].x, kSizeSpots[choice].y);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            click(d, dialog, kStartButton.x, kStartButton.y);
            const Window window = waitForWindow(d, kGameTitle, game, 30);
            XDestroyWindow(d, other);
            ASSERT_NE(window, 0u) << "no game window within 30 s of the click on the start button; "
                                  << (windowExists(d, dialog) ? "the dialog is still there; " : "the dialog is gone; ")
                                  << whatWasSeen(d, game);
            const Geometry g = geometry(d, window);
            EXPECT_EQ(g.width, width);
            EXPECT_EQ(g.height, height);

            // The title comes once the game has loaded; until then the
            // window shows black.
            const std::vector<uint32_t> expected = stretchedTitle(g.width, g.height);
            ASSERT_FALSE(expected.empty());
            int off = -1;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (off != 0 && std::chrono::steady_clock::now() < deadline && game.running()) {
                off = pixelsOff(windowPixels(d, window, g.width, g.height), expected, g.width, depth.tolerance);
                if (off != 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            if (off < 0) {
                ADD_FAILURE() << "the window's pixels could not be read"
                              << (windowExists(d, window) ? "" : ": the window is gone") << "; " << whatWasSeen(d, game);
            } else {
                EXPECT_EQ(off, 0) << "pixels of the window that were not yet the title's linear stretch after 20 s; "
                                  << whatWasSeen(d, game);
            }

            EXPECT_TRUE(closeWindow(d, window)) << "the close went to a window that is gone";
            int status = -1;
            EXPECT_TRUE(game.wait(20, status))
                << "the game did not end within 20 s of its window's close; "
                << (windowExists(d, window) ? "the window is still there; " : "the window is gone; ")
                << whatWasSeen(d, game);
            EXPECT_EQ(status, 0);
            EXPECT_EQ(game.stderrText(), "");
            // The dialog and the game window, each made and shown once: a
            // window made anew comes twice before the player, and whoever
            // holds the first (a click, a close) holds a window that is gone.
            const std::vector<Window> mapped = maps.mapped({other});
            EXPECT_EQ(mapped.size(), 2u) << "windows mapped: " << listed(mapped);
        }
    }
}

// An 8-bit display with a palette gives SDL no window pixels: no dialog and
// no game window can be shown, and the game says so instead of ending as if
// it had been played.
TEST(GameOnX, ADisplayThatCannotShowTheGameIsRefusedWithTheReason) {
    XServer server(8);
    START_SERVER_OR_SKIP(server);
    for (const char* answer : {"", "GAME_DIALOG_ANSWER=1"}) {
        SCOPED_TRACE(*answer ? answer : "through the dialog");
        std::vector<std::string> env;
        if (*answer) env.emplace_back(answer);
        Game game(server.name(), env);
        int status = -1;
        ASSERT_TRUE(game.wait(30, status)) << "the game kept running for 30 s on a display it cannot show; "
                                           << whatWasSeen(server.display(), game);
        EXPECT_EQ(status, 1);
        const std::string err = game.stderrText();
        EXPECT_NE(err.find("cannot start"), std::string::npos) << err;
        EXPECT_NE(err.find("Unknown window pixel format"), std::string::npos) << err;
    }
}

// A busy X server now and then fails a new connection's greeting; the game
// tries again instead of saying there is no display. Here the display's
// first connection is refused every time, so the retry is needed on every
// run, not by chance.
TEST(GameOnX, AFirstConnectionThatFailsIsTriedAgain) {
    // At 16 bits the present stretches through a surface of its own, let go
    // with the window; started without the dialog, a second release of it at
    // the exit crashes every time (through the dialog the memory is reused
    // first and the fault goes unseen).
    XServer server(16);
    START_SERVER_OR_SKIP(server);
    RefusingDisplay refusing;
    std::string why;
    ASSERT_TRUE(refusing.start(server.number(), why)) << why;
    MapWatch maps(server.name());
    Game game(refusing.name(), {"GAME_DIALOG_ANSWER=2"});
    const Window window = waitForWindow(server.display(), kGameTitle, game, 30);
    ASSERT_NE(window, 0u) << "no game window within 30 s, after " << refusing.connections() << " connections; "
                          << whatWasSeen(server.display(), game);
    EXPECT_GE(refusing.connections(), 2) << "the refused connection was not the only one";
    const Geometry g = geometry(server.display(), window);
    EXPECT_EQ(g.width, 640);
    EXPECT_EQ(g.height, 480);
    EXPECT_TRUE(closeWindow(server.display(), window)) << "the close went to a window that is gone";
    int status = -1;
    EXPECT_TRUE(game.wait(20, status)) << "the game did not end within 20 s of its window's close; "
                                       << whatWasSeen(server.display(), game);
    EXPECT_EQ(status, 0);
    // Started without the dialog, the game window alone, made once.
    const std::vector<Window> mapped = maps.mapped({});
    EXPECT_EQ(mapped.size(), 1u) << "windows mapped: " << listed(mapped);
    // Its stderr is not checked: after the refused connection SDL tries its
    // other drivers, and Wayland's library notes a session without
    // XDG_RUNTIME_DIR, as the test's is.
}

// A display that hangs up on the game after greeting it: the game's next
// request meets a closed connection. The start may try again and reach its
// window, or end with a word on stderr; it must never die silently of the
// broken pipe, as a game killed by SIGPIPE does.
TEST(GameOnX, AConnectionClosedAfterItsGreetingIsReportedNotASilentDeath) {
    XServer server(24);
    START_SERVER_OR_SKIP(server);
    RefusingDisplay refusing(Refusal::HangUpAfterGreeting);
    std::string why;
    ASSERT_TRUE(refusing.start(server.number(), why)) << why;
    Game game(refusing.name(), {"GAME_DIALOG_ANSWER=2"});
    const Window window = waitForWindow(server.display(), kGameTitle, game, 30);
    if (window) {
        EXPECT_TRUE(closeWindow(server.display(), window)) << "the close went to a window that is gone";
    }
    int status = -1;
    ASSERT_TRUE(game.wait(30, status)) << "the game neither showed its window nor ended within 30 s; "
                                       << whatWasSeen(server.display(), game);
    ASSERT_LT(status, 128) << "ended by signal " << status - 128 << "; stderr: \"" << game.stderrText() << "\"";
    if (window) {
        EXPECT_EQ(status, 0);
    } else {
        EXPECT_NE(status, 0);
        EXPECT_NE(game.stderrText(), "") << "a start that failed said nothing";
    }
}

}  // namespace
