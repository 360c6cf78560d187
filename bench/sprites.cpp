// Frames per second with many rotated bullets on the 1280 x 960 surface: one
// 16 x 16 frame of an 8-frame bullet sheet, each bullet at its own place and
// angle, cleared and presented every frame as the game does. Beside it, what
// a frame costs with nothing drawn (clear and present alone) and with the
// song list's text on it.
#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/kit.h"
#include "platform/text.h"

namespace {

int g_frames[8] = {-1, -1, -1, -1, -1, -1, -1, -1};

// A sheet of eight round bullets in different colours, written as PNG.
bool writeSheet(const std::string& path) {
    const int w = 128, h = 16;
    std::vector<uint8_t> rgba(static_cast<std::size_t>(w) * h * 4, 0);
    for (int k = 0; k < 8; ++k) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < 16; ++x) {
                const float dx = x - 7.5f, dy = y - 7.5f;
                if (dx * dx + dy * dy > 56.0f) continue;
                uint8_t* p = &rgba[(static_cast<std::size_t>(y) * w + k * 16 + x) * 4];
                p[0] = static_cast<uint8_t>(40 * k);
                p[1] = static_cast<uint8_t>(255 - 30 * k);
                p[2] = static_cast<uint8_t>(x * 16);
                p[3] = 255;
            }
        }
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = w;
    image.height = h;
    image.format = PNG_FORMAT_RGBA;
    const bool ok = png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), w * 4, nullptr);
    png_image_free(&image);
    return ok;
}

void RotatedBullets(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    // Fixed places spread over the surface; the angles turn every frame.
    std::vector<float> xs(static_cast<std::size_t>(count)), ys(xs.size());
    uint32_t seed = 12345;
    for (int i = 0; i < count; ++i) {
        seed = seed * 1664525u + 1013904223u;
        xs[static_cast<std::size_t>(i)] = static_cast<float>(seed % 1280);
        seed = seed * 1664525u + 1013904223u;
        ys[static_cast<std::size_t>(i)] = static_cast<float>(seed % 960);
    }
    int frame = 0;
    for (auto _ : state) {
        platform::clearScreen();
        for (int i = 0; i < count; ++i) {
            const double angle = (i * 0.37 + frame * 0.05);
            platform::drawGraphCentred(xs[static_cast<std::size_t>(i)], ys[static_cast<std::size_t>(i)], 1.0, angle,
                                       g_frames[0], true);
        }
        platform::present();
        ++frame;
    }
    state.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                             benchmark::Counter::kIsRate);
    state.counters["bullets_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * count, benchmark::Counter::kIsRate);
}
BENCHMARK(RotatedBullets)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void ClearAndPresent(benchmark::State& state) {
    for (auto _ : state) {
        platform::clearScreen();
        platform::present();
    }
    state.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                             benchmark::Counter::kIsRate);
}
BENCHMARK(ClearAndPresent)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The song list: a heading, twenty names each under its rule of hyphens, the
// cursor, and the centred prompt's width, every frame. The strings repeat from
// frame to frame, so after the first frame they all come from the cache.
void SongListText(benchmark::State& state) {
    const std::string rule(82, '-');
    char names[20][64];
    for (int i = 0; i < 20; ++i) std::snprintf(names[i], sizeof names[i], "%02d 曲の名前 song.mp3", i);
    platform::setDefaultFontSize(16);
    platform::setDefaultFontType(platform::kFontTypeEdge);
    const platform::Colour white = platform::makeColour(255, 255, 255);
    for (auto _ : state) {
        platform::clearScreen();
        platform::drawString(100, 100, "音楽選択画面", white);
        for (int i = 0; i < 20; ++i) {
            const int y = 162 + 30 * i;
            platform::drawFormat(100, y - 12, white, "%s", names[i]);
            platform::drawString(90, y, rule.c_str(), white);
        }
        platform::drawString(50, 150, ">>", white);
        benchmark::DoNotOptimize(platform::stringWidth("Zキーを押してゲームを開始します", -1));
        platform::present();
    }
    state.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                             benchmark::Counter::kIsRate);
}
BENCHMARK(SongListText)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    // Headless unless the caller asks for a real display.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    benchmark::Initialize(&argc, argv);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("bench_sprites_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string sheet = (folder / "bullets.png").string();
    int result = 1;
    if (writeSheet(sheet) && platform::kitStart() == 0 &&
        platform::loadStripGraphs(sheet.c_str(), 8, 8, 1, 16, 16, g_frames) == 0) {
        benchmark::RunSpecifiedBenchmarks();
        result = 0;
    } else {
        std::fprintf(stderr, "could not start the kit or load the bullet sheet\n");
    }
    platform::kitEnd();
    benchmark::Shutdown();
    std::filesystem::remove_all(folder);
    return result;
}
