// What a start of the real game costs on a private Xvfb, with the display
// tests' own machinery: the processor time the game takes on the title at
// 1280 x 960, started through the size dialog (clicked) and with the dialog
// answered; the windows each start maps; and how many closes sent as a
// window manager sends them (WM_DELETE_WINDOW, no window manager running)
// the game takes. Not a test: it prints figures, to compare two builds of the
// game in one run, on a quiet machine or under `stress-ng --cpu $(nproc)`.
//
//   x_start_probe [--build DIR]... [--depth BITS] [--cpu-seconds S] [--closes N]
//                 [--close-after S]
//
//   --build        a folder holding the game program (default $GAME_BUILD_DIR);
//                  several are measured one after the other
//   --depth        the Xvfb's depth (24)
//   --cpu-seconds  how long the title is measured (10; 0 measures nothing)
//   --closes       closes to send, half through the dialog, half answered (0)
//   --close-after  seconds from the game window's coming to its close (0.3)
//
// Run in the data folder, or with GAME_DATA_DIR set to it.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../x_session.h"

using namespace xsession;

namespace {

void pause(double seconds) { std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(seconds * 1000))); }

// User and system time of the process so far, in seconds.
double cpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    // The fields after the command name, which sits in parentheses.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) user = std::stoull(field);
        if (i == 15) system = std::stoull(field);
    }
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct Start {
    bool window = false;
    double cpuPercent = -1;
    int mapped = 0;
    bool closeReached = false;
    bool ended = false;
    int status = -1;
};

// One start; with `measureSeconds` the title is measured before the close.
Start startOnce(XServer& server, bool throughDialog, double measureSeconds, double closeAfter) {
    Start s;
    Display* d = server.display();
    MapWatch maps(server.name());
    std::vector<std::string> env;
    if (!throughDialog) env.emplace_back("GAME_DIALOG_ANSWER=0");
    Game game(server.name(), env);
    if (throughDialog) {
        const Window dialog = waitForWindow(d, kDialogTitle, game, 60);
        if (!dialog) return s;
        // 1280 x 960 is chosen when the dialog opens.
        click(d, dialog, kStartButton.x, kStartButton.y);
    }
    const Window window = waitForWindow(d, kGameTitle, game, 60);
    if (!window) return s;
    s.window = true;
    if (measureSeconds > 0) {
        // The title is up once the start's loading is over.
        pause(4);
        const double before = cpuSeconds(game.pid());
        pause(measureSeconds);
        s.cpuPercent = 100.0 * (cpuSeconds(game.pid()) - before) / measureSeconds;
    } else {
        pause(closeAfter);
    }
    s.closeReached = closeWindow(d, window);
    s.ended = game.wait(20, s.status);
    s.mapped = static_cast<int>(maps.mapped({}).size());
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> builds;
    int depth = 24, closes = 0;
    double measure = 10, closeAfter = 0.3;
    for (int i = 1; i < argc; i += 2) {
        const std::string option = argv[i];
        if (i + 1 == argc) {
            std::fprintf(stderr, "%s needs a value\n", option.c_str());
            return 2;
        }
        const std::string value = argv[i + 1];
        if (option == "--build") builds.push_back(value);
        else if (option == "--depth") depth = std::atoi(value.c_str());
        else if (option == "--cpu-seconds") measure = std::atof(value.c_str());
        else if (option == "--closes") closes = std::atoi(value.c_str());
        else if (option == "--close-after") closeAfter = std::atof(value.c_str());
        else {
            std::fprintf(stderr, "unknown option %s\n", option.c_str());
            return 2;
        }
    }
    if (builds.empty()) {
        const char* build = std::getenv("GAME_BUILD_DIR");
        builds.emplace_back(build ? build : "build");
    }
    // The folders as given from here, before the move to the data folder.
    for (std::string& build : builds) build = std::filesystem::absolute(build).string();
    if (const char* data = std::getenv("GAME_DATA_DIR")) (void)!chdir(data);
    setenv("GAME_DATA_DIR", ".", 0);

    XServer server(depth);
    std::string why;
    if (!server.start(why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 1;
    }
    for (const std::string& build : builds) {
        setenv("GAME_BUILD_DIR", build.c_str(), 1);
        std::printf("%s (depth %d)\n", build.c_str(), depth);
        if (measure > 0) {
            for (const bool dialog : {true, false}) {
                const Start s = startOnce(server, dialog, measure, closeAfter);
                std::printf("  %-18s title at 1280x960: %5.1f %% of a core over %.0f s; windows mapped %d; %s\n",
                            dialog ? "through the dialog" : "answered", s.cpuPercent, measure, s.mapped,
                            !s.window ? "no game window" : s.ended ? "ended on the close" : "did not end on the close");
            }
        }
        // A close is taken when the game ends on it with 0; one that is not
        // leaves the game running (it is killed after 20 s).
        int taken = 0, notTaken = 0, gone = 0, noWindow = 0, otherStatus = 0;
        int mappedCounts[8] = {};
        for (int i = 0; i < closes; ++i) {
            const Start s = startOnce(server, i % 2 == 0, 0, closeAfter);
            if (!s.window) {
                ++noWindow;
            } else if (!s.ended) {
                ++notTaken;
                if (!s.closeReached) ++gone;
            } else if (s.status == 0) {
                ++taken;
            } else {
                ++otherStatus;
            }
            ++mappedCounts[s.mapped < 7 ? s.mapped : 7];
        }
        if (closes > 0) {
            std::printf("  closes %.1f s after the game window came (half through the dialog): %d starts, %d closes "
                        "taken, %d not taken (%d of them sent to a window that was gone), %d ended non-zero, %d "
                        "without a game window\n",
                        closeAfter, closes, taken, notTaken, gone, otherStatus, noWindow);
            std::printf("  windows mapped per start:");
            for (int n = 0; n < 8; ++n)
                if (mappedCounts[n]) std::printf(" %d starts mapped %d%s;", mappedCounts[n], n, n == 7 ? "+" : "");
            std::printf("\n");
        }
        std::fflush(stdout);
    }
    return 0;
}
