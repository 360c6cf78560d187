// Bullets turned on the software renderer come from a cache of pre-turned
// frames. Every pixel of such a draw must lie within one pixel of where the
// exact turn puts it.
#include <cmath>
#include <utility>
#include <vector>

#include "graphics_test_support.h"
#include "platform/detail/rotation_cache.h"

namespace coretest {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Every pixel of the frame tells where it came from: red and green step with
// the column and the row.
TestPicture gradientSheet(int side, int frames) {
    TestPicture sheet(side * frames, side);
    const int step = 256 / side;
    for (int f = 0; f < frames; ++f)
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                sheet.at(f * side + x, y) = argb(255, x * step + step / 2, y * step + step / 2, 40 + 100 * f);
    return sheet;
}

struct Drawn {
    int x, y;          // the pixel on the surface
    int sourceX, sourceY;  // the frame's pixel it shows
};

class RotationCacheTest : public KitTest {
protected:
    void TearDown() override {
        platform::detail::setTurnedFramesCached(true);
        KitTest::TearDown();
    }

    // The frame turned by `angle` about (cx, cy), cached or exact, as the
    // pixels it covers.
    std::vector<Drawn> draw(int graph, int side, int frame, float cx, float cy, double angle, bool cached) {
        platform::detail::setTurnedFramesCached(cached);
        platform::clearScreen();
        EXPECT_EQ(platform::drawGraphCentred(cx, cy, 1.0, angle, graph, true), 0);
        std::vector<uint32_t> pixels;
        EXPECT_TRUE(platform::readBackBuffer(pixels));
        std::vector<Drawn> drawn;
        const int step = 256 / side;
        const int left = static_cast<int>(cx) - side, top = static_cast<int>(cy) - side;
        for (int y = top; y <= top + 2 * side; ++y) {
            for (int x = left; x <= left + 2 * side; ++x) {
                const uint32_t p = pixels[static_cast<std::size_t>(y) * platform::kSurfaceWidth + x];
                if (p == kBlack) continue;
                EXPECT_EQ(channel(p, 0), 40 + 100 * frame) << "a pixel of another frame or a blended one";
                drawn.push_back({x, y, channel(p, 16) / step, channel(p, 8) / step});
            }
        }
        return drawn;
    }
};

// How far a drawn pixel's centre lies from where the exact turn puts the
// centre of the frame pixel it shows.
double farthestFromExact(const std::vector<Drawn>& drawn, int side, float cx, float cy, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    double worst = 0.0;
    for (const Drawn& d : drawn) {
        const double fx = d.sourceX + 0.5 - side / 2.0, fy = d.sourceY + 0.5 - side / 2.0;
        const double ex = cx + c * fx - s * fy, ey = cy + s * fx + c * fy;
        worst = std::max(worst, std::hypot(d.x + 0.5 - ex, d.y + 0.5 - ey));
    }
    return worst;
}

// True when every pixel of `a` has a pixel of `b` at most one pixel away
// (across or diagonally).
bool eachNear(const std::vector<Drawn>& a, const std::vector<Drawn>& b) {
    for (const Drawn& p : a) {
        bool near = false;
        for (const Drawn& q : b) near = near || (std::abs(p.x - q.x) <= 1 && std::abs(p.y - q.y) <= 1);
        if (!near) return false;
    }
    return true;
}

TEST_F(RotationCacheTest, CachedTurnsStayWithinAPixelOfExactTurns) {
    const double angles[] = {0.013, 0.1, 0.5, 0.7854, 1.0, kPi / 2 + 0.02, 2.5, kPi, 3.9, 5.5, 2 * kPi - 0.01,
                             -0.7, 100.3};
    const std::pair<float, float> centres[] = {{200.0f, 200.0f}, {400.5f, 300.25f}, {601.75f, 500.5f}};
    for (int side : {16, 32}) {
        SCOPED_TRACE(side);
        const std::string path = folder_.file("sheet" + std::to_string(side) + ".png");
        ASSERT_TRUE(writePng(path, gradientSheet(side, 2)));
        int frames[2];
        ASSERT_EQ(platform::loadStripGraphs(path.c_str(), 2, 2, 1, side, side, frames), 0);
        for (int frame = 0; frame < 2; ++frame) {
            for (double angle : angles) {
                for (auto [cx, cy] : centres) {
                    SCOPED_TRACE(testing::Message() << "frame " << frame << " angle " << angle << " at " << cx << ","
                                                    << cy);
                    const auto cached = draw(frames[frame], side, frame, cx, cy, angle, true);
                    const auto exact = draw(frames[frame], side, frame, cx, cy, angle, false);
                    ASSERT_FALSE(cached.empty());
                    ASSERT_FALSE(exact.empty());
                    // Any draw on whole pixels shows a pixel up to half a
                    // pixel's diagonal from its exact place, once for taking
                    // the nearest source pixel and once for landing the
                    // frame on whole pixels; the cut angle may add one pixel.
                    EXPECT_LE(farthestFromExact(cached, side, cx, cy, angle), 1.0 + std::sqrt(2.0));
                    // With the centre on a pixel corner nothing is landed.
                    if (cx == std::floor(cx) && cy == std::floor(cy)) {
                        EXPECT_LE(farthestFromExact(cached, side, cx, cy, angle), 1.0 + std::sqrt(0.5));
                    }
                    // Both cover the same place, to a pixel.
                    EXPECT_TRUE(eachNear(cached, exact));
                    EXPECT_TRUE(eachNear(exact, cached));
                    const double ratio = static_cast<double>(cached.size()) / exact.size();
                    EXPECT_GT(ratio, 0.9);
                    EXPECT_LT(ratio, 1.1);
                }
            }
        }
    }
}

TEST(RotationCacheSteps, AngleStepKeepsCornersWithinAPixelAndTheCacheWithinBudget) {
    const std::pair<int, int> sizes[] = {{16, 16}, {18, 31}, {28, 30}, {32, 32}, {12, 240}, {320, 320}};
    for (auto [w, h] : sizes) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        const int steps = platform::detail::rotationStepsFor(w, h);
        EXPECT_EQ(steps % 4, 0);
        const double halfDiagonal = std::hypot(w, h) / 2.0;
        // The nearest cut is at most half a step away.
        EXPECT_LE(halfDiagonal * (kPi / steps), 1.0);
        // The cell holds the frame at every angle.
        EXPECT_GE(platform::detail::rotationCellSide(w, h, true), std::ceil(2 * halfDiagonal));
        EXPECT_EQ((platform::detail::rotationCellSide(w, h, true) - w) % 2, 0);
        EXPECT_EQ((platform::detail::rotationCellSide(w, h, false) - h) % 2, 0);
    }
    // A sheet of eight 32 px bullets fits the budget; eight 64 px ones do not.
    EXPECT_LE(platform::detail::rotationCacheBytes(8, 32, 32), platform::detail::kRotationCacheBudgetBytes);
    EXPECT_GT(platform::detail::rotationCacheBytes(8, 64, 64), platform::detail::kRotationCacheBudgetBytes);
}

}  // namespace
}  // namespace coretest
