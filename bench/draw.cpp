// The fight's draw on the renderer the game picks (headless: the software
// renderer): an ordinary frame of about a thousand bullets with the movie
// playing behind and the HUD on top, and the worst load of the ring pattern
// with every band firing on every frame. The kit's clock moves on by a
// frame between draws, so the movie decodes and converts its pictures at its
// own rate as in play. Goals: 5 ms for the ordinary frame, 12 ms at the worst
// load. Beside the wall-clock time, the processor time of the drawing thread,
// which a busy machine inflates less.
// Then the present alone at the dialog's smaller window sizes (640 x 480 and
// 1024 x 768), on window pixels of X's usual 24-bit depth (no alpha byte), of
// the back buffer's own format and of a 16-bit format, with the fight's frame
// in the back buffer: ours (a smooth stretch straight into the window's
// pixels, or through a kept surface and a conversion), against the release
// before our own back buffer (a target texture of the software renderer
// copied onto the window with linear scaling); for reference, SDL's
// nearest-pixel scaled copy, which breaks thin text. Goal: a ratio of at most
// 1.0; where both run the same stretch (the back buffer's own format), within
// the few percent that two timings of one piece of work differ by. The window
// system's own copy of the window's pixels comes after each and is left out.
//   bench_draw [--data DIR] [--frames N] [--only ordinary|worst|present]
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
#include "platform/detail/present_stretch.h"
#include "platform/detail/render.h"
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

double medianOf(std::vector<double>& ms) {
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

struct PresentTiming {
    double ours = 0, before = 0, nearest = 0;
};

// Median milliseconds of one present of `back` onto window pixels of
// `format` at w x h, both ways, taken in turns so that both see the same
// machine.
PresentTiming presentMs(SDL_Surface* back, int w, int h, Uint32 format, int rounds) {
    PresentTiming timing;
    SDL_Surface* window = SDL_CreateRGBSurfaceWithFormat(0, w, h, SDL_BITSPERPIXEL(format), format);
    SDL_Surface* beforeWindow = SDL_CreateRGBSurfaceWithFormat(0, w, h, SDL_BITSPERPIXEL(format), format);
    // The earlier present: the software renderer on the window's pixels, the
    // back buffer an ARGB8888 target texture scaled linearly, copied whole
    // without blending, then presented, with the target put back for the
    // next frame's draws.
    SDL_Renderer* renderer = beforeWindow ? SDL_CreateSoftwareRenderer(beforeWindow) : nullptr;
    SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                                        back->w, back->h)
                                    : nullptr;
    if (!window || !texture) {
        std::fprintf(stderr, "bench_draw: no window pixels of %s: %s\n", SDL_GetPixelFormatName(format),
                     SDL_GetError());
    } else {
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
        SDL_UpdateTexture(texture, nullptr, back->pixels, back->pitch);
        SDL_SetRenderTarget(renderer, texture);
        platform::detail::PresentStretch ours;
        std::vector<double> oursMs, beforeMs, nearestMs;
        for (int r = 0; r < rounds; ++r) {
            auto start = Clock::now();
            ours.show(back, window);
            oursMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            start = Clock::now();
            SDL_SetRenderTarget(renderer, nullptr);
            SDL_RenderCopy(renderer, texture, nullptr, nullptr);
            SDL_RenderPresent(renderer);
            SDL_SetRenderTarget(renderer, texture);
            beforeMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            start = Clock::now();
            SDL_BlitScaled(back, nullptr, window, nullptr);
            nearestMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        timing = {medianOf(oursMs), medianOf(beforeMs), medianOf(nearestMs)};
    }
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(window);
    SDL_FreeSurface(beforeWindow);
    return timing;
}

void printPresents(int rounds) {
    // Two timings of the very same stretch differ by this much.
    constexpr double kNoise = 1.03;
    SDL_Surface* back = platform::detail::backSurface();
    if (!back) {
        std::printf("present: the kit draws on a renderer of the graphics card here; nothing to compare\n");
        return;
    }
    SDL_RenderFlush(platform::detail::renderer());
    std::printf("\n%-40s %9s %9s %7s %9s\n", "present (median of rounds)", "ours ms", "before", "ratio", "nearest");
    const Uint32 formats[] = {SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB565};
    for (const int scalePercent : {50, 80}) {
        const int w = platform::kSurfaceWidth * scalePercent / 100, h = platform::kSurfaceHeight * scalePercent / 100;
        for (const Uint32 format : formats) {
            const PresentTiming t = presentMs(back, w, h, format, rounds);
            std::printf("%4d x %-4d %-28s %9.3f %9.3f %7.2f %9.3f %s\n", w, h, SDL_GetPixelFormatName(format) + 16,
                        t.ours, t.before, t.before > 0 ? t.ours / t.before : 0.0, t.nearest,
                        t.before > 0 && t.ours <= t.before * kNoise ? "OK" : "ABOVE GOAL");
        }
    }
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
            if (only.empty() || only == "ordinary") ordinary = drawMs(g, frames);
            if (only == "ordinary") break;
        }
    }
    const int worstCount = enemyCount(g);
    if (only == "present") {
        platform::clearScreen();
        g.draw();
        printPresents(std::max(frames, 200));
        return 0;
    }
    if (only != "ordinary") worst = drawMs(g, frames);

    std::printf("%-40s %9s %9s %7s\n", "frame's draw (clear, draw, present)", "ms", "cpu ms", "goal");
    if (only != "worst")
        std::printf("ordinary: %5d bullets, movie, HUD %18.2f %9.2f %7.1f %s\n", ordinaryCount, ordinary.wallMs,
                    ordinary.cpuMs, 5.0, ordinary.wallMs <= 5.0 ? "OK" : "ABOVE GOAL");
    if (only != "ordinary")
        std::printf("worst load: %5d bullets (ring) %19.2f %9.2f %7.1f %s\n", worstCount, worst.wallMs, worst.cpuMs,
                    12.0, worst.wallMs <= 12.0 ? "OK" : "ABOVE GOAL");
    if (only.empty()) {
        // The fight's last frame, drawn again, is the back buffer shown.
        platform::clearScreen();
        g.draw();
        printPresents(std::max(frames, 200));
    }
    return 0;
}
