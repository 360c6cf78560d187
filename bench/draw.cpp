// The fight's draw on the renderer the game picks (headless: the software
// renderer): an ordinary frame of about a thousand bullets with the movie
// playing behind and the HUD on top, and the worst load of the ring pattern
// with every band firing on every frame. The kit's clock moves on by a
// frame between draws, so the movie decodes and converts its pictures at its
// own rate as in play. Goals: 5 ms for the ordinary frame, 12 ms at the worst
// load. Beside the wall-clock time, the processor time of the drawing thread,
// which a busy machine inflates less.
//   bench_draw [--data DIR] [--frames N] [--only ordinary|worst]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "game/boss.h"
#include "game/bullet_manager.h"
#include "game/enemy_manager.h"
#include "game/game_scene.h"
#include "game/player.h"
#include "game/shot.h"
#include "game_driver.h"
#include "music/rise_tables.h"
#include "platform/kit.h"
#include "platform/system.h"

namespace {

using Clock = std::chrono::steady_clock;

int enemyCount(GameScene& g) { return static_cast<int>(g.bulletManager->enemyShots->bullets.size()); }

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

struct Timing {
    double wallMs = 0, cpuMs = 0;
};

// Median milliseconds of one frame's clear, draw and present; the game's
// clock moves on by a frame (through the driver's sleep) before each.
Timing drawMs(GameScene& g, int frames) {
    std::vector<double> wall, cpu;
    for (int f = 0; f < frames; ++f) {
        platform::sleepMilliseconds(16 + (f % 3 == 0));
        const auto start = Clock::now();
        const double cpuStart = threadCpuMs();
        platform::clearScreen();
        g.draw();
        platform::present();
        cpu.push_back(threadCpuMs() - cpuStart);
        wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    return {wall[wall.size() / 2], cpu[cpu.size() / 2]};
}

}  // namespace

int main(int argc, char** argv) {
    driver::Options options;
    int frames = 60;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--data") && i + 1 < argc) options.dataDir = argv[++i];
        else if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) frames = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--only") && i + 1 < argc) only = argv[++i];
    }
    if (options.dataDir.empty())
        if (const char* dir = std::getenv("GAME_DATA_DIR")) options.dataDir = dir;

    driver::GameDriver d(options);
    GameScene& g = d.startWorstLoad(0);
    Timing ordinary, worst;
    int ordinaryCount = 0;
    for (int f = 0; f < 1200; ++f) {
        driver::fireEveryBand(g, 0);
        g.update();
        if (ordinaryCount == 0 && enemyCount(g) >= 1000) {
            ordinaryCount = enemyCount(g);
            if (only != "worst") ordinary = drawMs(g, frames);
            if (only == "ordinary") break;
        }
    }
    const int worstCount = enemyCount(g);
    if (only != "ordinary") worst = drawMs(g, frames);

    std::printf("%-40s %9s %9s %7s\n", "frame's draw (clear, draw, present)", "ms", "cpu ms", "goal");
    if (only != "worst")
        std::printf("ordinary: %5d bullets, movie, HUD %18.2f %9.2f %7.1f %s\n", ordinaryCount, ordinary.wallMs,
                    ordinary.cpuMs, 5.0, ordinary.wallMs <= 5.0 ? "OK" : "ABOVE GOAL");
    if (only != "ordinary")
        std::printf("worst load: %5d bullets (ring) %19.2f %9.2f %7.1f %s\n", worstCount, worst.wallMs, worst.cpuMs,
                    12.0, worst.wallMs <= 12.0 ? "OK" : "ABOVE GOAL");
    return 0;
}
