// Time from process start to the first title frame, against libpng decoding
// the same picture files once, measured in the same run. Goal: at most 2x.
// Each start is a fresh process of this program, which starts the kit
// headless, loads every table as the game does and shows the title once,
// then reports through a pipe and ends; the parent clocks it from before
// the process is made.
//   bench_startup [--data DIR] [--runs N]
// With BENCH_STARTUP_STEPS set, each start prints when the kit and each
// table were ready.
#include <png.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/font.h"
#include "app/image.h"
#include "app/looper.h"
#include "app/new_image.h"
#include "app/new_image_bullet.h"
#include "app/sound.h"
#include "music/music.h"
#include "main/game_setup.h"
#include "platform/graphics.h"
#include "platform/kit.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The game's start, as its main does after the start-up dialog, up to the
// first title frame on the screen; then one byte down the pipe.
int runGameStart(int reportFd) {
    platform::setKeepRunningWhenInactive(true);
    platform::setWindowResizable(false);
    platform::setLogFile(false);
    platform::setWindowTitle("startup");
    platform::setWindowedMode(true);
    platform::setScreenMode(1280, 960, 32, 60);
    const auto begin = Clock::now();
    auto lap = [&](const char* what) {
        if (std::getenv("BENCH_STARTUP_STEPS"))
            std::fprintf(stderr, "%-16s %7.1f ms\n", what,
                         std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
    };
    if (platform::kitStart() != 0) return 1;
    lap("kit started");
    platform::setDrawTarget(platform::kBackBuffer);
    registerGameWithLooper();
    if (std::getenv("BENCH_STARTUP_STEPS")) {
        // The tables in the Looper's order, each clocked on its own, after
        // the pictures are decoded up front as the game's start-up does.
        std::vector<std::string> pictures = Image::pictureFiles();
        for (std::string& path : NewImageBullet::pictureFiles()) pictures.push_back(std::move(path));
        platform::prepareSharedPictures(pictures);
        lap("pictures");
        Image::getInstance();
        lap("Image");
        Music::getInstance();
        lap("Music");
        Sound::getInstance();
        lap("Sound");
        Font::getInstance();
        lap("Font");
        NewImage::getInstance();
        lap("NewImage");
        NewImageBullet::getInstance();
        lap("NewImageBullet");
    }
    {
        Looper looper;
        platform::present();
        platform::pumpMessages();
        platform::clearScreen();
        looper.loop();
        platform::present();
        lap("title shown");
        const char done = 1;
        if (::write(reportFd, &done, 1) != 1) return 1;
    }
    platform::kitEnd();
    return 0;
}

double secondsToStart(const std::string& self) {
    int fds[2];
    if (::pipe(fds) != 0) return -1.0;
    const std::string fd = std::to_string(fds[1]);
    char* argv[] = {const_cast<char*>(self.c_str()), const_cast<char*>("--child"), const_cast<char*>(fd.c_str()),
                    nullptr};
    const auto start = Clock::now();
    pid_t child = 0;
    if (::posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, environ) != 0) return -1.0;
    ::close(fds[1]);
    char done = 0;
    const bool reported = ::read(fds[0], &done, 1) == 1;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return reported ? seconds : -1.0;
}

bool decodeOnce(const std::string& path) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    const bool ok = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

double secondsToDecode(const std::vector<std::string>& pictures) {
    const auto start = Clock::now();
    for (const std::string& p : pictures) {
        if (!decodeOnce(p)) std::fprintf(stderr, "cannot decode %s\n", p.c_str());
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0) return runGameStart(std::atoi(argv[2]));

    std::string data = std::getenv("GAME_DATA_DIR") ? std::getenv("GAME_DATA_DIR") : ".";
    int runs = 7;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--data") == 0) data = argv[i + 1];
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
    }
    const std::string self = fs::canonical("/proc/self/exe").string();
    std::error_code ec;
    fs::current_path(data, ec);
    if (ec || !fs::exists("dat/image")) {
        std::fprintf(stderr, "no dat/image under %s (set GAME_DATA_DIR or --data)\n", data.c_str());
        return 1;
    }
    // Every picture the tables load lies under dat/image.
    std::vector<std::string> pictures;
    for (const auto& entry : fs::recursive_directory_iterator("dat/image")) {
        if (entry.is_regular_file() && entry.path().extension() == ".png") pictures.push_back(entry.path().string());
    }
    std::sort(pictures.begin(), pictures.end());

    std::vector<double> starts, decodes;
    for (int i = 0; i < runs; ++i) {
        const double s = secondsToStart(self);
        if (s < 0) {
            std::fprintf(stderr, "the game did not reach its title\n");
            return 1;
        }
        starts.push_back(s);
        decodes.push_back(secondsToDecode(pictures));
    }
    const double start = median(starts), decode = median(decodes);
    std::printf("process start to the first title frame: %.1f ms (median of %d)\n", start * 1000, runs);
    std::printf("libpng decoding the %zu pictures once:   %.1f ms\n", pictures.size(), decode * 1000);
    std::printf("ratio: %.2f (goal: at most 2.00) %s\n", start / decode, start / decode <= 2.0 ? "OK" : "ABOVE GOAL");
    return 0;
}
