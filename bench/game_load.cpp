// The fight under its worst load: all five bands firing on every fighting
// frame (rise tables supplied before each frame), one pattern at a time, the
// ship under the boss and never out of lives, the boss never beaten. Prints
// the game update's cost per frame once the boss's bullet count has levelled
// off, against the floor of moving as many bullets in flat arrays of floats
// with the same maths; then the frame's draw at 1,000 bullets and at the
// worst load, and the stones pattern's growth over 6,000 frames.
//   bench_game_load [--data DIR] [--quick] [--pattern NAME]
// --pattern times that pattern's update alone (for a profiler).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/boss.h"
#include "game/bullet.h"
#include "game/bullet_manager.h"
#include "game/enemy_manager.h"
#include "game/game_scene.h"
#include "game/player.h"
#include "game/shot.h"
#include "game_driver.h"
#include "music/rise_tables.h"
#include "platform/kit.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFrameMs = 1000.0 / 60.0;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

int enemyCount(GameScene& g) { return static_cast<int>(g.bulletManager->enemyShots->bullets.size()); }

// Moving n bullets held in flat arrays, with the game's own step maths.
double floorMsPerFrame(int n, int frames) {
    std::vector<float> x(n), y(n), angle(n), speed(n);
    for (int i = 0; i < n; ++i) {
        x[i] = 640.0f;
        y[i] = 200.0f;
        angle[i] = static_cast<float>(i) / static_cast<float>(n);
        speed[i] = 3.0f;
    }
    const auto start = Clock::now();
    for (int f = 0; f < frames; ++f) {
        for (int i = 0; i < n; ++i) {
            const double a = static_cast<double>(angle[i] * 3.1415927f * 2);
            x[i] = x[i] + static_cast<float>(std::cos(a)) * speed[i];
            y[i] = y[i] + static_cast<float>(std::sin(a)) * speed[i];
        }
    }
    const double ms = msSince(start) / frames;
    volatile float sink = x[n / 2] + y[n / 2];
    (void)sink;
    return ms;
}

struct Load {
    int bullets = 0;
    double updateMs = 0;
    double floorMs = 0;
};

// Runs a fresh game with `pattern` until the bullet count levels off, then
// times `measure` updates of the game scene alone.
Load measurePattern(const driver::Options& options, int pattern, int warmup, int measure) {
    driver::GameDriver d(options);
    // The boss's entry, drawn as in play.
    GameScene& g = d.startWorstLoad(pattern);
    // Warm-up without drawing: only the count matters here.
    for (int f = 0; f < warmup; ++f) {
        driver::fireEveryBand(g, pattern);
        g.update();
    }
    Load load;
    double total = 0;
    long counted = 0;
    for (int f = 0; f < measure; ++f) {
        driver::fireEveryBand(g, pattern);
        const auto start = Clock::now();
        g.update();
        total += msSince(start);
        counted += enemyCount(g);
    }
    load.updateMs = total / measure;
    load.bullets = static_cast<int>(counted / measure);
    load.floorMs = floorMsPerFrame(std::max(1, load.bullets), std::max(20, measure / 2));
    return load;
}

double drawMsAt(GameScene& g, int frames) {
    const auto start = Clock::now();
    for (int f = 0; f < frames; ++f) {
        platform::clearScreen();
        g.draw();
        platform::present();
    }
    return msSince(start) / frames;
}

}  // namespace

int main(int argc, char** argv) {
    driver::Options options;
    bool quick = false;
    const char* only = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--data") && i + 1 < argc) options.dataDir = argv[++i];
        else if (!std::strcmp(argv[i], "--quick")) quick = true;
        else if (!std::strcmp(argv[i], "--pattern") && i + 1 < argc) only = argv[++i];
    }
    if (options.dataDir.empty())
        if (const char* dir = std::getenv("GAME_DATA_DIR")) options.dataDir = dir;
    const int warmup = quick ? 300 : 1200;
    const int measure = quick ? 60 : 300;

    std::printf("Worst load: all five bands fire on every fighting frame\n");
    std::printf("%-9s %9s %12s %11s %9s %13s\n", "pattern", "bullets", "update ms", "floor ms", "ratio", "% of frame");
    const char* names[] = {"ring", "fan", "spread", "scatter", "launcher", "burst", "stones"};
    for (int p = 0; p <= 6; ++p) {
        if (only && std::strcmp(only, names[p]) != 0) continue;
        const Load load = measurePattern(options, p, p == 6 ? 300 : warmup, measure);
        std::printf("%-9s %9d %12.3f %11.3f %8.2fx %12.1f%%\n", names[p], load.bullets, load.updateMs, load.floorMs,
                    load.updateMs / load.floorMs, 100.0 * load.updateMs / kFrameMs);
    }

    if (only) return 0;

    // The frame's draw, as the renderer the game picked here draws it.
    {
        driver::GameDriver d(options);
        GameScene& g = d.startWorstLoad(0);
        bool reported1000 = false;
        for (int f = 0; f < warmup; ++f) {
            driver::fireEveryBand(g, 0);
            g.update();
            if (!reported1000 && enemyCount(g) >= 1000) {
                const int n = enemyCount(g);
                std::printf("\nDraw of a frame with %d bullets: %.2f ms\n", n, drawMsAt(g, quick ? 10 : 60));
                reported1000 = true;
            }
        }
        const int n = enemyCount(g);
        std::printf("Draw of a frame with %d bullets (worst load, ring): %.2f ms\n", n, drawMsAt(g, quick ? 5 : 30));
    }

    // Stones never die while they wait: the list grows with the song.
    {
        std::printf("\nStones under the worst load:\n%8s %9s %12s\n", "frame", "bullets", "update ms");
        driver::GameDriver d(options);
        GameScene& g = d.startWorstLoad(6);
        const int total = quick ? 1200 : 6000;
        double windowMs = 0;
        for (int f = 1; f <= total; ++f) {
            driver::fireEveryBand(g, 6);
            const auto start = Clock::now();
            g.update();
            windowMs += msSince(start);
            if (f % 1000 == 0 || f == total) {
                std::printf("%8d %9d %12.3f\n", f, enemyCount(g), windowMs / (f % 1000 == 0 ? 1000 : f % 1000));
                windowMs = 0;
            }
        }
    }
    return 0;
}
