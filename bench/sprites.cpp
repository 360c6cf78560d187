// Milliseconds per frame with many rotated bullets on the 1280 x 960 surface,
// on the renderer the game picks: 1,000, 10,000 and 20,000 bullets of a 16 px
// and of a 32 px sheet, each at its own place and angle, in the alpha and the
// additive blend mode, cleared and presented every frame as the game does.
// Beside each, the floor: the same bullets unrotated, and the ratio of the two.
// Goal: at most 1.5x the floor with 20,000 16 px bullets, and the whole frame
// with 20,000 under 16.7 ms; for the additive ones the floor is SDL's own
// unrotated additive copy. Then what a frame costs with nothing drawn and
// with the song list's text on it.
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/kit.h"
#include "platform/text.h"

namespace {

using Clock = std::chrono::steady_clock;

// A sheet of eight round bullets in different colours with a soft rim,
// written as PNG.
bool writeSheet(const std::string& path, int side) {
    const int w = side * 8, h = side;
    std::vector<uint8_t> rgba(static_cast<std::size_t>(w) * h * 4, 0);
    const float centre = (side - 1) / 2.0f;
    const float radius = side * 0.47f;
    for (int k = 0; k < 8; ++k) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < side; ++x) {
                const float d = std::sqrt((x - centre) * (x - centre) + (y - centre) * (y - centre));
                if (d > radius) continue;
                uint8_t* p = &rgba[(static_cast<std::size_t>(y) * w + k * side + x) * 4];
                p[0] = static_cast<uint8_t>(40 * k);
                p[1] = static_cast<uint8_t>(255 - 30 * k);
                p[2] = static_cast<uint8_t>(x * 255 / side);
                p[3] = static_cast<uint8_t>(d > radius - 2.0f ? 128 : 255);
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

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Median milliseconds of one frame of each of two kinds, measured in turns so
// that both see the same load on the machine: a few frames to warm up, then
// frames until about `seconds` have passed (at least 5 of each).
std::pair<double, double> msPerFrame(const std::function<void(int)>& first, const std::function<void(int)>& second,
                                     double seconds) {
    for (int i = 0; i < 3; ++i) {
        first(i);
        second(i);
    }
    std::vector<double> a, b;
    const auto begin = Clock::now();
    for (int i = 0; a.size() < 5 || std::chrono::duration<double>(Clock::now() - begin).count() < seconds; ++i) {
        auto start = Clock::now();
        first(i);
        a.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        start = Clock::now();
        second(i);
        b.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (a.size() >= 400) break;
    }
    return {median(a), median(b)};
}

struct Places {
    std::vector<float> xs, ys;
};

Places placesFor(int count) {
    Places p;
    uint32_t seed = 12345;
    for (int i = 0; i < count; ++i) {
        seed = seed * 1664525u + 1013904223u;
        p.xs.push_back(static_cast<float>(seed % 1280));
        seed = seed * 1664525u + 1013904223u;
        p.ys.push_back(static_cast<float>(seed % 960));
    }
    return p;
}

// One frame of `count` bullets; the angles turn every frame, or stay 0.
void bulletFrame(const Places& places, int count, const int* frames, int mode, bool rotated, int frameNumber) {
    platform::clearScreen();
    platform::setBlendMode(mode, 255);
    for (int i = 0; i < count; ++i) {
        const double angle = rotated ? i * 0.37 + frameNumber * 0.05 : 0.0;
        platform::drawGraphCentred(places.xs[static_cast<std::size_t>(i)], places.ys[static_cast<std::size_t>(i)], 1.0,
                                   angle, frames[i % 8], true);
    }
    platform::setBlendMode(platform::BlendNone, 255);
    platform::present();
}

void songListFrame() {
    static const std::string rule(82, '-');
    char name[64];
    const platform::Colour white = platform::makeColour(255, 255, 255);
    platform::clearScreen();
    platform::drawString(100, 100, "音楽選択画面", white);
    for (int i = 0; i < 20; ++i) {
        std::snprintf(name, sizeof name, "%02d 曲の名前 song.mp3", i);
        const int y = 162 + 30 * i;
        platform::drawFormat(100, y - 12, white, "%s", name);
        platform::drawString(90, y, rule.c_str(), white);
    }
    platform::drawString(50, 150, ">>", white);
    (void)platform::stringWidth("Zキーを押してゲームを開始します", -1);
    platform::present();
}

}  // namespace

int main(int argc, char** argv) {
    // Headless unless the caller asks for a real display.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const double seconds = argc > 1 ? std::max(0.1, std::atof(argv[1])) : 1.0;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("bench_sprites_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    int frames16[8], frames32[8];
    const std::string sheet16 = (folder / "bullets16.png").string();
    const std::string sheet32 = (folder / "bullets32.png").string();
    if (!writeSheet(sheet16, 16) || !writeSheet(sheet32, 32) || platform::kitStart() != 0 ||
        platform::loadStripGraphs(sheet16.c_str(), 8, 8, 1, 16, 16, frames16) != 0 ||
        platform::loadStripGraphs(sheet32.c_str(), 8, 8, 1, 32, 32, frames32) != 0) {
        std::fprintf(stderr, "could not start the kit or load the bullet sheets\n");
        platform::kitEnd();
        std::filesystem::remove_all(folder);
        return 1;
    }
    std::printf("video driver: %s\n", std::getenv("SDL_VIDEODRIVER"));
    std::printf("%-6s %-9s %7s %12s %12s %7s\n", "size", "blend", "bullets", "rotated ms", "floor ms", "ratio");
    double ratioAt20k = 0.0, frameAt20k = 0.0, additiveAt20k = 0.0, additiveFloorAt20k = 0.0;
    for (int side : {16, 32}) {
        const int* frames = side == 16 ? frames16 : frames32;
        for (int mode : {platform::BlendAlpha, platform::BlendAdd}) {
            for (int count : {1000, 10000, 20000}) {
                const Places places = placesFor(count);
                const auto [rotated, floor] =
                    msPerFrame([&](int f) { bulletFrame(places, count, frames, mode, true, f); },
                               [&](int f) { bulletFrame(places, count, frames, mode, false, f); }, seconds);
                std::printf("%-6d %-9s %7d %12.2f %12.2f %7.2f\n", side,
                            mode == platform::BlendAlpha ? "alpha" : "additive", count, rotated, floor,
                            rotated / floor);
                if (side == 16 && count == 20000) {
                    ratioAt20k = std::max(ratioAt20k, rotated / floor);
                    frameAt20k = std::max(frameAt20k, rotated);
                    if (mode == platform::BlendAdd) {
                        additiveAt20k = rotated;
                        additiveFloorAt20k = floor;
                    }
                }
            }
        }
    }
    std::printf("20,000 16 px bullets: at most %.2fx the floor (goal 1.50) %s; frame %.2f ms (goal < 16.7) %s\n",
                ratioAt20k, ratioAt20k <= 1.5 ? "OK" : "ABOVE GOAL", frameAt20k,
                frameAt20k < 16.7 ? "OK" : "ABOVE GOAL");
    std::printf("20,000 additive 16 px bullets: %.2f ms; SDL's own unrotated additive copy %.2f ms; ratio %.2f; "
                "goal <= 16.7 ms %s\n",
                additiveAt20k, additiveFloorAt20k, additiveAt20k / additiveFloorAt20k,
                additiveAt20k <= 16.7 ? "OK" : "ABOVE GOAL");

    platform::setDefaultFontSize(16);
    platform::setDefaultFontType(platform::kFontTypeEdge);
    const auto [empty, text] = msPerFrame([](int) { platform::clearScreen(); platform::present(); },
                                          [](int) { songListFrame(); }, seconds);
    std::printf("empty frame (clear + present): %.2f ms; song list text: %.2f ms\n", empty, text);

    platform::kitEnd();
    std::filesystem::remove_all(folder);
    return 0;
}
