// The boss's HP gauges are textured triangles; on the software renderer our
// own filler draws them and must leave every pixel as SDL's own does: the
// pixels each triangle covers (edges shared by two triangles drawn once),
// the texel each one shows and its blend, for sectors of every size, whole
// and partial quarters, at both parities of the centre, partly off the
// surface and within a drawing area, and for a picture that is not square.
#include <cmath>
#include <vector>

#include "game/circle_gauge.h"
#include "graphics_test_support.h"
#include "platform/detail/render.h"

namespace coretest {
namespace {

class TriangleFill : public KitTest {
protected:
    void TearDown() override {
        platform::detail::setOwnDrawPaths(true);
        KitTest::TearDown();
    }

    std::vector<uint32_t> gauges(bool own, int graph, const std::vector<double>& percents) {
        platform::detail::setOwnDrawPaths(own);
        platform::clearScreen();
        platform::drawBox(0, 0, platform::kSurfaceWidth, platform::kSurfaceHeight, platform::makeColour(40, 90, 160),
                          true);
        const int centres[][2] = {{200, 200}, {521, 383}, {900, 240}, {1275, 955}, {5, 700}, {700, 700}};
        std::size_t k = 0;
        for (const auto& c : centres) {
            for (double start : {0.0, 12.5}) {
                if (c[0] == 700) platform::setDrawArea(620, 650, 760, 900);
                EXPECT_EQ(circleGauge(c[0], c[1], percents[k++ % percents.size()], graph, start), 0);
                platform::setDrawArea(0, 0, platform::kSurfaceWidth, platform::kSurfaceHeight);
            }
        }
        std::vector<uint32_t> pixels;
        EXPECT_TRUE(platform::readBackBuffer(pixels));
        return pixels;
    }
};

TEST_F(TriangleFill, GaugesDrawAsSdlDrawsThem) {
    for (const auto& size : {std::pair{320, 320}, std::pair{161, 120}}) {
        SCOPED_TRACE(testing::Message() << "picture " << size.first << "x" << size.second);
        TestPicture ring(size.first, size.second);
        for (int y = 0; y < size.second; ++y)
            for (int x = 0; x < size.first; ++x)
                ring.at(x, y) = argb(static_cast<uint32_t>((x * 7 + y * 3) & 255), static_cast<uint32_t>(x & 255),
                                     static_cast<uint32_t>(y & 255), static_cast<uint32_t>((x ^ y) & 255));
        const int graph = loadPicture(ring);
        ASSERT_NE(graph, -1);
        for (int round = 0; round < 12; ++round) {
            std::vector<double> percents;
            for (int i = 0; i < 12; ++i) percents.push_back(std::fmod(round * 8.37 + i * 9.1, 101.0));
            percents[static_cast<std::size_t>(round)] = round % 2 ? 100.0 : 25.0;
            const std::vector<uint32_t> sdl = gauges(false, graph, percents);
            const std::vector<uint32_t> ours = gauges(true, graph, percents);
            ASSERT_EQ(sdl.size(), ours.size());
            int differ = 0;
            for (std::size_t i = 0; i < sdl.size(); ++i) differ += sdl[i] != ours[i];
            EXPECT_EQ(differ, 0) << "round " << round;
        }
    }
}

}  // namespace
}  // namespace coretest
