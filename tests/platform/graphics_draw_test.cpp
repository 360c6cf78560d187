// Drawing on the back buffer, checked on the pixels read back.
#include <cmath>

#include "graphics_test_support.h"

using namespace coretest;
using namespace platform;

namespace {

// Angles passed to drawGraphCentred are in radians, so the cases below use fractions of kPi.
constexpr double kPi = 3.14159265358979323846;

class GraphicsDraw : public KitTest {};

TEST_F(GraphicsDraw, GraphAtCornerCoversExactlyItsPixels) {
    // The top-left corner lands at (10, 20), so the 4 × 3 picture covers x 10 to 13 and y 20 to
    // 22. The pixels just past each edge stay black.
    const int g = loadPicture(TestPicture(4, 3, kRed));
    ASSERT_NE(g, -1);
    int w = 0, h = 0;
    ASSERT_EQ(graphSize(g, &w, &h), 0);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 3);
    ASSERT_EQ(drawGraph(10, 20, g, true), 0);
    EXPECT_EQ(pixel(10, 20), kRed);
    EXPECT_EQ(pixel(13, 22), kRed);
    EXPECT_EQ(pixel(9, 20), kBlack);
    EXPECT_EQ(pixel(14, 20), kBlack);
    EXPECT_EQ(pixel(10, 23), kBlack);
    // Clearing blackens the surface and keeps the graph usable.
    ASSERT_EQ(clearScreen(), 0);
    EXPECT_EQ(pixel(10, 20), kBlack);
    // Clearing touches only the surface; the handle stays a live graph.
    EXPECT_TRUE(isGraph(g));
}

// A red bar with a green tip on its right end shows where the picture turned.
TEST_F(GraphicsDraw, CentredDrawTurnsClockwiseScalesAndMirrors) {
    TestPicture bar(20, 4, kRed);
    // The green tip covers x 16 to 19 of the 20-pixel bar, which is +6 to +9 from its centre, so
    // tipDx 8 falls inside it. At double size the tip spans +12 to +19, hence 17.
    bar.fillRect(16, 0, 4, 4, kGreen);
    const int g = loadPicture(bar);
    ASSERT_NE(g, -1);

    struct Case {
        const char* name;
        double scale;
        double angle;
        bool mirrored;
        int tipDx, tipDy;  // where the green tip lands relative to the centre
    };
    const Case cases[] = {
        {"unturned", 1.0, 0.0, false, 8, 0},
        {"quarter clockwise points down", 1.0, kPi / 2, false, 0, 8},
        {"quarter back points up", 1.0, -kPi / 2, false, 0, -8},
        {"half turn", 1.0, kPi, false, -8, 0},
        {"double size", 2.0, 0.0, false, 17, 0},
        {"mirrored", 1.0, 0.0, true, -8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(clearScreen(), 0);
        ASSERT_EQ(drawGraphCentred(400.0f, 300.0f, c.scale, c.angle, g, true, c.mirrored), 0);
        // Positive angles turn clockwise on screen because y grows downward, so π/2 carries the
        // tip from +x to +y. Mirroring flips across the vertical axis, which moves the tip to −8.
        EXPECT_EQ(pixel(400 + c.tipDx, 300 + c.tipDy), kGreen);
        // The point opposite the tip must be red, so the bar was turned rather than merely
        // shifted.
        EXPECT_EQ(pixel(400 - c.tipDx, 300 - c.tipDy), kRed);
    }
}

TEST_F(GraphicsDraw, BlendParameterIsClampedNotWrapped) {
    const int g = loadPicture(TestPicture(8, 8, kWhite));
    ASSERT_NE(g, -1);
    struct Case {
        int parameter;
        int low, high;  // the grey level that must come out
    };
    // These draw white over black in BlendAlpha. Values of 256 and 1000 must act as 255 instead of
    // wrapping to a low value, −5 must act as 0, and 128 lands near mid grey.
    const Case cases[] = {{256, 255, 255}, {1000, 255, 255}, {255, 255, 255}, {128, 126, 130}, {0, 0, 0}, {-5, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameter);
        ASSERT_EQ(clearScreen(), 0);
        ASSERT_EQ(setBlendMode(BlendAlpha, c.parameter), 0);
        ASSERT_EQ(drawGraph(0, 0, g, true), 0);
        // White drawn over black gives equal channels, so one channel is enough to measure the
        // grey.
        const int grey = channel(pixel(4, 4), 8);
        EXPECT_GE(grey, c.low);
        EXPECT_LE(grey, c.high);
    }
    // A mode number outside the known modes is refused with −1.
    EXPECT_EQ(setBlendMode(7, 255), -1);
}

TEST_F(GraphicsDraw, ModeNoneStillLeavesTransparentPartsOut) {
    // Left half fully transparent blue, right half opaque red.
    TestPicture picture(8, 4, argb(0, 0, 0, 255));
    picture.fillRect(4, 0, 4, 4, kRed);
    const int g = loadPicture(picture);
    ASSERT_NE(g, -1);
    ASSERT_EQ(setBlendMode(BlendNone, 0), 0);
    ASSERT_EQ(drawGraph(0, 0, g, true), 0);
    // The alpha-0 left half leaves the black background, even though BlendNone does no blending.
    EXPECT_EQ(pixel(1, 1), kBlack);
    EXPECT_EQ(pixel(5, 1), kRed);
    // Without transparency the stored colour is copied as it is.
    ASSERT_EQ(drawGraph(100, 0, g, false), 0);
    // The copied pixel keeps the stored blue at 255, even though its alpha is 0.
    EXPECT_EQ(channel(pixel(101, 1), 0), 255);
    // Half-transparent pixels blend at full strength in mode none.
    const int half = loadPicture(TestPicture(4, 4, argb(128, 255, 255, 255)));
    ASSERT_EQ(drawGraph(200, 0, half, true), 0);
    // Alpha 128 of white over black gives a red channel of about 128, with 2 allowed for rounding.
    EXPECT_NEAR(channel(pixel(201, 1), 16), 128, 2);
}

TEST_F(GraphicsDraw, AdditiveAddsColourScaledByTheParameter) {
    const int g = loadPicture(TestPicture(4, 4, argb(255, 100, 0, 0)));
    ASSERT_NE(g, -1);
    // A grey 50 box underneath makes the addition visible on every channel.
    ASSERT_EQ(drawBox(0, 0, 40, 10, makeColour(50, 50, 50), true), 0);
    ASSERT_EQ(setBlendMode(BlendAdd, 255), 0);
    ASSERT_EQ(drawGraph(0, 0, g, true), 0);
    ASSERT_EQ(setBlendMode(BlendAdd, 128), 0);
    ASSERT_EQ(drawGraph(10, 0, g, true), 0);
    ASSERT_EQ(setBlendMode(BlendAdd, 255), 0);
    ASSERT_EQ(drawGraph(20, 0, g, true), 0);
    ASSERT_EQ(drawGraph(20, 0, g, true), 0);
    // Three full-strength adds put 50 + 300 on red, which must stop at 255.
    ASSERT_EQ(drawGraph(20, 0, g, true), 0);
    // At full strength the picture's red 100 adds to grey 50, giving (150, 50, 50). Green and blue
    // gain nothing.
    EXPECT_EQ(pixel(1, 1), argb(255, 150, 50, 50));
    // At parameter 128 about half of 100 is added, so red is near 100 while green stays exactly
    // 50.
    EXPECT_NEAR(channel(pixel(11, 1), 16), 100, 2);
    EXPECT_EQ(channel(pixel(11, 1), 8), 50);
    // Adding saturates instead of wrapping.
    EXPECT_EQ(channel(pixel(21, 1), 16), 255);
}

TEST_F(GraphicsDraw, DrawAreaClipsAndAnEmptyAreaClipsEverything) {
    // The right and bottom edges are exclusive: the area (10, 10, 20, 20) covers pixels 10 to 19
    // both ways.
    ASSERT_EQ(setDrawArea(10, 10, 20, 20), 0);
    int l, t, r, b;
    ASSERT_EQ(getDrawArea(&l, &t, &r, &b), 0);
    EXPECT_EQ((std::vector<int>{l, t, r, b}), (std::vector<int>{10, 10, 20, 20}));
    ASSERT_EQ(drawBox(0, 0, 100, 100, makeColour(255, 0, 0), true), 0);
    EXPECT_EQ(pixel(10, 10), kRed);
    EXPECT_EQ(pixel(19, 19), kRed);
    EXPECT_EQ(pixel(9, 10), kBlack);
    EXPECT_EQ(pixel(20, 19), kBlack);

    const int g = loadPicture(TestPicture(64, 64, kGreen));
    TestPicture texture(2, 2, kGreen);
    const int t2 = loadPicture(texture);
    // These are a zero-width area, a zero-height area, and one whose right and bottom lie before
    // its left and top. Each must clip all four drawing calls, and every call still returns 0.
    for (const auto& area : {std::vector<int>{30, 30, 30, 60}, std::vector<int>{30, 30, 60, 30},
                             std::vector<int>{50, 50, 40, 40}}) {
        ASSERT_EQ(setDrawArea(area[0], area[1], area[2], area[3]), 0);
        ASSERT_EQ(clearScreen(), 0);
        EXPECT_EQ(drawBox(0, 0, 200, 200, makeColour(255, 0, 0), true), 0);
        EXPECT_EQ(drawGraph(20, 20, g, true), 0);
        EXPECT_EQ(drawGraphCentred(45.0f, 45.0f, 1.0, 0.3, g, true), 0);
        const Vertex tri[3] = {{0, 0, 0, 0, 255, 255, 255, 255},
                               {200, 0, 1, 0, 255, 255, 255, 255},
                               {0, 200, 0, 1, 255, 255, 255, 255}};
        EXPECT_EQ(drawTriangles(tri, 3, t2, true), 0);
        std::vector<uint32_t> pixels;
        ASSERT_TRUE(readBackBuffer(pixels));
        bool anyDrawn = false;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x) anyDrawn |= pixels[y * kSurfaceWidth + x] != kBlack;
        EXPECT_FALSE(anyDrawn);
    }
    // Areas beyond the surface are cut to it.
    ASSERT_EQ(setDrawArea(-50, -50, 5000, 5000), 0);
    ASSERT_EQ(getDrawArea(&l, &t, &r, &b), 0);
    // The area is cut to the surface, so getDrawArea reports exactly its size.
    EXPECT_EQ((std::vector<int>{l, t, r, b}), (std::vector<int>{0, 0, kSurfaceWidth, kSurfaceHeight}));
}

TEST_F(GraphicsDraw, TrianglesUseTextureCoordinatesOverTheWholeTexture) {
    // Left half red, right half green.
    TestPicture picture(16, 16, kRed);
    picture.fillRect(8, 0, 8, 16, kGreen);
    const int g = loadPicture(picture);
    ASSERT_NE(g, -1);
    auto v = [](float x, float y, float u, float vv) { return Vertex{x, y, u, vv, 255, 255, 255, 255}; };
    // These are two triangles making a 100 × 100 square with u and v running 0 to 1. So x 120
    // samples u 0.2 in the red half, and x 180 samples u 0.8 in the green half.
    const Vertex quad[6] = {v(100, 100, 0, 0), v(200, 100, 1, 0), v(200, 200, 1, 1),
                            v(100, 100, 0, 0), v(200, 200, 1, 1), v(100, 200, 0, 1)};
    ASSERT_EQ(drawTriangles(quad, 6, g, true), 0);
    EXPECT_EQ(pixel(120, 150), kRed);
    EXPECT_EQ(pixel(180, 150), kGreen);
    EXPECT_EQ(pixel(99, 150), kBlack);
    EXPECT_EQ(pixel(201, 150), kBlack);
    // The blend parameter dims triangles as it dims pictures.
    ASSERT_EQ(setBlendMode(BlendAlpha, 128), 0);
    // Here u and v stay at or below 0.4, so only red is sampled. Parameter 128 dims it to about
    // 128.
    const Vertex one[3] = {v(300, 100, 0, 0), v(400, 100, 0.4f, 0), v(300, 200, 0, 0.4f)};
    ASSERT_EQ(drawTriangles(one, 3, g, true), 0);
    EXPECT_NEAR(channel(pixel(310, 110), 16), 128, 3);
    // A frame of a strip shares its texture with its neighbours: 0..1 spans
    // the whole sheet, and the frame's placement picks the frame out of it.
    TestPicture sheet(32, 4);
    for (int k = 0; k < 8; ++k) sheet.fillRect(4 * k, 0, 4, 4, argb(255, 30 * k + 10, 0, 0));
    const std::string path = folder_.file("triangle_sheet.png");
    ASSERT_TRUE(writePng(path, sheet));
    int frames[8];
    // The arguments are total 8, across 8, down 1 and 4 × 4 frames, so the frames share one 32 × 4
    // sheet.
    ASSERT_EQ(loadStripGraphs(path.c_str(), 8, 8, 1, 4, 4, frames), 0);
    float su, sv, ou, ov;
    ASSERT_EQ(graphTexturePlacement(frames[3], &su, &sv, &ou, &ov), 0);
    ASSERT_EQ(setBlendMode(BlendNone, 0), 0);
    // Each corner takes the frame's offset (ou, ov) plus its size (su, sv). Every sample then
    // falls in frame 3, whose red is 30 × 3 + 10 = 100.
    const Vertex frame[6] = {v(500, 100, ou, ov),      v(540, 100, ou + su, ov), v(540, 140, ou + su, ov + sv),
                             v(500, 100, ou, ov),      v(540, 140, ou + su, ov + sv), v(500, 140, ou, ov + sv)};
    ASSERT_EQ(drawTriangles(frame, 6, frames[3], true), 0);
    for (const auto& [x, y] : {std::pair{501, 101}, {538, 101}, {520, 120}, {501, 138}, {538, 138}})
        EXPECT_EQ(pixel(x, y), argb(255, 100, 0, 0)) << x << "," << y;
    const Vertex whole[3] = {v(600, 100, 0, 0), v(700, 100, 1, 0), v(600, 200, 0, 1)};
    // Coordinates 0 to 1 on a frame handle span the whole sheet, not the frame. So the corner
    // samples frame 0, whose red is 10.
    ASSERT_EQ(drawTriangles(whole, 3, frames[3], true), 0);
    EXPECT_EQ(pixel(602, 102), argb(255, 10, 0, 0));  // frame 0's corner of the sheet
    // A count that is not whole triangles is refused.
    EXPECT_EQ(drawTriangles(quad, 4, g, true), -1);
    // A null vertex array is refused like a bad count.
    EXPECT_EQ(drawTriangles(nullptr, 3, g, true), -1);
}

TEST_F(GraphicsDraw, BoxesFilledAndOutlined) {
    // The filled box is exclusive on the right and bottom, so it covers x 10 to 19 and y 10 to 14.
    ASSERT_EQ(drawBox(10, 10, 20, 15, makeColour(0, 0, 255), true), 0);
    EXPECT_EQ(pixel(10, 10), kBlue);
    EXPECT_EQ(pixel(19, 14), kBlue);
    EXPECT_EQ(pixel(20, 14), kBlack);
    EXPECT_EQ(pixel(19, 15), kBlack);

    // The outline is a one-pixel border on rows and columns 50 and 59, and the inside stays black.
    ASSERT_EQ(drawBox(50, 50, 60, 60, makeColour(0, 255, 0), false), 0);
    EXPECT_EQ(pixel(50, 50), kGreen);
    EXPECT_EQ(pixel(59, 59), kGreen);
    EXPECT_EQ(pixel(55, 50), kGreen);
    EXPECT_EQ(pixel(55, 55), kBlack);

    // Alpha boxes blend over what is there (the result panel's shade).
    ASSERT_EQ(drawBox(100, 100, 110, 110, makeColour(255, 255, 255), true), 0);
    ASSERT_EQ(setBlendMode(BlendAlpha, 200), 0);
    // Black at 200/255 over white leaves 255 × 55/255 = 55 in each channel.
    ASSERT_EQ(drawBox(100, 100, 110, 110, makeColour(0, 0, 0), true), 0);
    EXPECT_NEAR(channel(pixel(105, 105), 0), 55, 2);
    EXPECT_EQ(makeColour(255, 128, 1), 0xff8001u);
    // Each component is clamped to 0..255 rather than wrapped: 300 gives ff and −4 gives 00.
    EXPECT_EQ(makeColour(300, -4, 0), 0xff0000u);
}

TEST_F(GraphicsDraw, ExtremePlacesAndScalesAreSafe) {
    const int g = loadPicture(TestPicture(32, 32, kRed));
    ASSERT_NE(g, -1);
    // Far off the surface: nothing drawn, no failure.
    EXPECT_EQ(drawGraph(-2000000000, 5, g, true), 0);
    EXPECT_EQ(drawGraph(2147483600, 2147483600, g, true), 0);
    EXPECT_EQ(drawGraphCentred(1e30f, -1e30f, 1.0, 0.3, g, true), 0);
    // A scale of zero, a negative scale or a NaN scale returns 0 rather than an error.
    EXPECT_EQ(drawGraphCentred(100.0f, 100.0f, 0.0, 0.3, g, true), 0);
    EXPECT_EQ(drawGraphCentred(100.0f, 100.0f, -2.0, 0.3, g, true), 0);
    EXPECT_EQ(drawGraphCentred(100.0f, 100.0f, std::nan(""), 0.3, g, true), 0);
    // A turned picture of absurd size is refused rather than allocated.
    EXPECT_EQ(drawGraphCentred(640.0f, 480.0f, 1000.0, 0.5, g, true), -1);
    const float huge = 1e30f;
    const Vertex tri[3] = {{-huge, -huge, 0, 0, 255, 255, 255, 255},
                           {huge, -huge, 1, 0, 255, 255, 255, 255},
                           {std::nanf(""), huge, 0, 1, 255, 255, 255, 255}};
    // Vertices at ±1e30 and NaN are accepted with 0, and the centre pixel stays black.
    EXPECT_EQ(drawTriangles(tri, 3, g, true), 0);
    EXPECT_EQ(pixel(640, 480), kBlack);
    // A box reaching far beyond every edge fills the whole surface.
    ASSERT_EQ(drawBox(-2000000000, -2000000000, 2000000000, 2000000000, makeColour(0, 0, 255), true), 0);
    EXPECT_EQ(pixel(0, 0), kBlue);
    EXPECT_EQ(pixel(1279, 959), kBlue);
    // Its outline lies outside the surface.
    ASSERT_EQ(clearScreen(), 0);
    ASSERT_EQ(drawBox(-2000000000, -2000000000, 2000000000, 2000000000, makeColour(0, 0, 255), false), 0);
    // The four edges lie at ±2e9, so no outline pixel reaches the surface.
    EXPECT_EQ(pixel(0, 0), kBlack);
}

TEST_F(GraphicsDraw, StripFramesShareOneTexture) {
    // Eight 4x4 frames side by side, frame k with red level 30 * k + 10.
    TestPicture sheet(32, 4);
    for (int k = 0; k < 8; ++k) sheet.fillRect(4 * k, 0, 4, 4, argb(255, 30 * k + 10, 0, 0));
    const std::string path = folder_.file("sheet.png");
    ASSERT_TRUE(writePng(path, sheet));
    int handles[8];
    // These are eight 4 × 4 frames of a 32 × 4 sheet. Each handle reports its own frame's size,
    // not the sheet's.
    ASSERT_EQ(loadStripGraphs(path.c_str(), 8, 8, 1, 4, 4, handles), 0);
    for (int k = 0; k < 8; ++k) {
        ASSERT_NE(handles[k], -1);
        int w, h;
        ASSERT_EQ(graphSize(handles[k], &w, &h), 0);
        EXPECT_EQ(w, 4);
        EXPECT_EQ(h, 4);
        ASSERT_EQ(drawGraph(10 * k, 0, handles[k], true), 0);
    }
    // Frame k is drawn at x 10k, so pixel 10k + 1 reads its red of 30k + 10.
    for (int k = 0; k < 8; ++k) EXPECT_EQ(channel(pixel(10 * k + 1, 1), 16), 30 * k + 10) << "frame " << k;
    float su, sv, ou, ov;
    ASSERT_EQ(graphTexturePlacement(handles[3], &su, &sv, &ou, &ov), 0);
    // The size is su = 4/32 = 0.125 and the offset is ou = 3 × 4/32 = 0.375. The values sv = 1 and
    // ov = 0 hold because the sheet is one frame high.
    EXPECT_FLOAT_EQ(su, 0.125f);
    EXPECT_FLOAT_EQ(sv, 1.0f);
    EXPECT_FLOAT_EQ(ou, 0.375f);
    EXPECT_FLOAT_EQ(ov, 0.0f);
    // A frame outlives the deletion of its neighbours.
    for (int k = 0; k < 7; ++k) EXPECT_EQ(deleteGraph(handles[k]), 0);
    ASSERT_EQ(clearScreen(), 0);
    ASSERT_EQ(drawGraph(0, 0, handles[7], true), 0);
    // With frames 0 to 6 deleted, frame 7 still draws its red of 30 × 7 + 10 = 220. Deleting one
    // frame leaves the shared texture to the rest.
    EXPECT_EQ(channel(pixel(1, 1), 16), 220);

    const int single = loadPicture(TestPicture(5, 5, kRed));
    ASSERT_EQ(graphTexturePlacement(single, &su, &sv, &ou, &ov), 0);
    // A picture loaded on its own fills its texture, with size 1, 1 and offset 0, 0.
    EXPECT_EQ((std::vector<float>{su, sv, ou, ov}), (std::vector<float>{1, 1, 0, 0}));
}

TEST_F(GraphicsDraw, StripThatCannotBeCutLeavesEveryHandleMinusOne) {
    const std::string path = folder_.file("small.png");
    // The 16 × 4 picture is too small for each of the cut cases below.
    ASSERT_TRUE(writePng(path, TestPicture(16, 4, kRed)));
    struct Case {
        const char* name;
        const char* path;
        int total, across, down, w, h;
    };
    const std::string missing = folder_.file("missing.png");
    // In order: 8 frames of 4 need 32 pixels against 16; a height of 5 exceeds 4; 8 frames exceed
    // a 2 × 2 grid; the width is zero; the file is absent.
    const Case cases[] = {
        {"picture too narrow", path.c_str(), 8, 8, 1, 4, 4},
        {"picture too low", path.c_str(), 4, 4, 1, 4, 5},
        {"more frames than the grid", path.c_str(), 8, 2, 2, 4, 4},
        {"zero frame width", path.c_str(), 4, 4, 1, 0, 4},
        {"missing file", missing.c_str(), 4, 4, 1, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int handles[8];
        // Prefilling with 12345 proves that each of the first total handles is written with −1,
        // not left alone.
        std::fill(handles, handles + 8, 12345);
        EXPECT_EQ(loadStripGraphs(c.path, c.total, c.across, c.down, c.w, c.h, handles), -1);
        for (int k = 0; k < c.total; ++k) EXPECT_EQ(handles[k], -1);
    }
}

TEST_F(GraphicsDraw, BadHandlesAreRefusedQuietly) {
    const int g = loadPicture(TestPicture(4, 4, kRed));
    ASSERT_NE(g, -1);
    ASSERT_EQ(deleteGraph(g), 0);
    const int reused = loadPicture(TestPicture(4, 4, kGreen));  // may take the same slot
    ASSERT_NE(reused, -1);
    // Even if the slot is reused, the new handle differs, so the old number g stays invalid.
    EXPECT_NE(reused, g);
    const std::string soft = folder_.file("soft.png");
    ASSERT_TRUE(writePng(soft, TestPicture(4, 4, kRed)));
    const int softImage = loadSoftImage(soft.c_str());
    ASSERT_NE(softImage, -1);

    // The bad handles are −1, 0, the deleted g, a soft image's handle, INT_MAX and one past
    // reused. Every graph call must return −1.
    for (int bad : {-1, 0, g, softImage, 0x7fffffff, reused + 1}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(isGraph(bad));
        EXPECT_EQ(drawGraph(0, 0, bad, true), -1);
        EXPECT_EQ(drawGraphCentred(10, 10, 1.0, 0.0, bad, true), -1);
        const Vertex tri[3] = {};
        EXPECT_EQ(drawTriangles(tri, 3, bad, true), -1);
        int w = 7;
        EXPECT_EQ(graphSize(bad, &w, &w), -1);
        // On failure, graphSize leaves its outputs untouched.
        EXPECT_EQ(w, 7);
        EXPECT_EQ(graphTexturePlacement(bad, nullptr, nullptr, nullptr, nullptr), -1);
        EXPECT_EQ(playMovie(bad, true), -1);
        EXPECT_EQ(deleteGraph(bad), -1);
    }
    // None of the refused calls drew anything.
    EXPECT_EQ(pixel(1, 1), kBlack);
    EXPECT_EQ(deleteGraph(g), -1);  // deleting twice
    // The handle that followed the deletion still draws normally.
    EXPECT_EQ(drawGraph(0, 0, reused, true), 0);
    EXPECT_EQ(pixel(1, 1), kGreen);
}

TEST_F(GraphicsDraw, MissingOrBrokenPicturesGiveMinusOneAndLoadingGoesOn) {
    const std::string empty = folder_.file("empty.png");
    const std::string text = folder_.file("text.png");
    const std::string cut = folder_.file("cut.png");
    const std::string good = folder_.file("good.png");
    writeBytes(empty, "");
    writeBytes(text, "this is not a picture at all");
    ASSERT_TRUE(writePng(good, TestPicture(6, 6, kRed)));
    {
        FILE* f = std::fopen(good.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        std::string bytes(4096, '\0');
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
        std::fclose(f);
        // The result is a copy of the good PNG truncated to half its length.
        writeBytes(cut, bytes.substr(0, bytes.size() / 2));
    }
    // The four cases are a missing file, an empty file, plain text and a truncated PNG; both
    // loaders give −1 for each.
    for (const std::string& path : {folder_.file("nothing.png"), empty, text, cut}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(loadGraph(path.c_str()), -1);
        EXPECT_EQ(loadSoftImage(path.c_str()), -1);
    }
    EXPECT_EQ(loadGraph(nullptr), -1);
    EXPECT_EQ(loadGraph(""), -1);
    // A picture is not a movie, whatever its name says.
    const std::string fakeMovie = folder_.file("movie.OGV");
    ASSERT_TRUE(writePng(fakeMovie, TestPicture(6, 6, kRed)));
    // PNG bytes under a movie-style name are still refused by loadGraph.
    EXPECT_EQ(loadGraph(fakeMovie.c_str()), -1);
    const int g = loadGraph(good.c_str());
    EXPECT_NE(g, -1);
    // After all those failures, a good file still loads and draws.
    EXPECT_EQ(drawGraph(0, 0, g, true), 0);
}

// This is a plain TEST without KitTest, so the kit is not started. Graph loading and box drawing
// give −1, while soft images load and delete without it.
TEST(GraphicsBeforeStart, GraphsNeedTheKitButPixelAccessDoesNot) {
    TempFolder folder;
    const std::string path = folder.file("p.png");
    ASSERT_TRUE(writePng(path, TestPicture(3, 3, kRed)));
    EXPECT_EQ(loadGraph(path.c_str()), -1);
    EXPECT_EQ(drawBox(0, 0, 5, 5, 0, true), -1);
    const int image = loadSoftImage(path.c_str());
    EXPECT_NE(image, -1);
    EXPECT_EQ(deleteSoftImage(image), 0);
}

}  // namespace
