// Pictures in memory (pixel access).
#include "graphics_test_support.h"

using namespace coretest;
using namespace platform;

namespace {

TEST(SoftImage, PixelsInsideReadBackAndOutsideFailWithoutWriting) {
    TempFolder folder;
    // Every pixel starts as transparent black, so pixel (2,1) below must read back with alpha 0.
    TestPicture picture(5, 3, argb(0, 0, 0, 0));
    picture.at(0, 0) = argb(255, 10, 20, 30);
    // A half-transparent corner comes back with its colour as written, not weighted by its alpha.
    picture.at(4, 2) = argb(128, 200, 100, 50);
    const std::string path = folder.file("soft.png");
    ASSERT_TRUE(writePng(path, picture));
    const int image = loadSoftImage(path.c_str());
    ASSERT_NE(image, -1);
    int w = 0, h = 0;
    ASSERT_EQ(softImageSize(image, &w, &h), 0);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 3);

    int r, g, b, a;
    ASSERT_EQ(softImagePixel(image, 0, 0, &r, &g, &b, &a), 0);
    EXPECT_EQ((std::vector<int>{r, g, b, a}), (std::vector<int>{10, 20, 30, 255}));
    ASSERT_EQ(softImagePixel(image, 4, 2, &r, &g, &b, &a), 0);
    EXPECT_EQ((std::vector<int>{r, g, b, a}), (std::vector<int>{200, 100, 50, 128}));
    ASSERT_EQ(softImagePixel(image, 2, 1, &r, &g, &b, &a), 0);
    EXPECT_EQ(a, 0);

    // Each point lies just past one edge: x = 5 and y = 3 are the first indices beyond width and
    // height.
    for (const auto& [x, y] : {std::pair{-1, 0}, {0, -1}, {5, 0}, {0, 3}, {5, 3}, {-100000, 100000}}) {
        SCOPED_TRACE(testing::Message() << x << "," << y);
        // The -7 marks show that a failed read leaves every output untouched.
        r = g = b = a = -7;
        EXPECT_EQ(softImagePixel(image, x, y, &r, &g, &b, &a), -1);
        EXPECT_EQ((std::vector<int>{r, g, b, a}), (std::vector<int>{-7, -7, -7, -7}));
    }
    // After deletion every call on the handle fails, a second delete and releaseHandle included.
    EXPECT_EQ(deleteSoftImage(image), 0);
    EXPECT_EQ(softImagePixel(image, 0, 0, &r, &g, &b, &a), -1);
    EXPECT_EQ(softImageSize(image, &w, &h), -1);
    EXPECT_EQ(deleteSoftImage(image), -1);
    EXPECT_EQ(releaseHandle(image), -1);
}

TEST(SoftImage, PictureWithoutAlphaReadsOpaque) {
    TempFolder folder;
    const std::string path = folder.file("rgb.png");
    // The false argument writes the PNG without an alpha channel, so the alpha 0 given here is
    // dropped and reads back as 255.
    ASSERT_TRUE(writePng(path, TestPicture(2, 2, argb(0, 1, 2, 3)), false));
    const int image = loadSoftImage(path.c_str());
    ASSERT_NE(image, -1);
    int r, g, b, a;
    ASSERT_EQ(softImagePixel(image, 1, 1, &r, &g, &b, &a), 0);
    EXPECT_EQ((std::vector<int>{r, g, b, a}), (std::vector<int>{1, 2, 3, 255}));
    // A graph handle is not a picture in memory.
    EXPECT_EQ(softImagePixel(-1, 0, 0, &r, &g, &b, &a), -1);
    // releaseHandle frees a live picture in memory as well, returning 0.
    EXPECT_EQ(releaseHandle(image), 0);
}

}  // namespace
