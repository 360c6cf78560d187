// The HUD: the counter-rotating circles, the spare-life icons and the number.
#include <gtest/gtest.h>

#include <cmath>

#include "app/font.h"
#include "app/image.h"
#include "game/board.h"
#include "game/player.h"
#include "hud_test_support.h"

using coretest::TestPicture;
using hudtest::at;

namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(BoardTest, UpdateCountsFramesAndReturnsFalse) {
    Board board;
    EXPECT_EQ(board.frameCount, 0);
    EXPECT_FALSE(board.update());
    EXPECT_FALSE(board.update());
    EXPECT_EQ(board.frameCount, 2);
}

TEST(BoardTest, CirclesTurnOnceEvery720Frames) {
    const struct {
        int frame;
        double angle;
    } cases[] = {{0, 0}, {180, kPi / 2}, {360, kPi}, {719, kPi * 719 / 360}, {720, 0}, {1080, kPi}};
    for (const auto& c : cases) EXPECT_NEAR(magicCircleAngle(c.frame), c.angle, 1e-5) << c.frame;
    EXPECT_EQ(magicCircleAngle(1080), magicCircleAngle(360));
}

TEST(BoardTest, IconsStepThirtyDegreesClockwiseFromTheLeft) {
    const double s = 185 * std::sin(kPi / 6), c = 185 * std::cos(kPi / 6);
    const struct {
        int index;
        double x, y;
    } cases[] = {{0, 1045, 910}, {1, 1230 - c, 910 - s}, {2, 1230 - s, 910 - c}, {3, 1230, 725}, {6, 1415, 910}};
    for (const auto& k : cases) {
        const StockIconPosition p = stockIconPosition(k.index);
        EXPECT_NEAR(p.x, k.x, 1e-3) << k.index;
        EXPECT_NEAR(p.y, k.y, 1e-3) << k.index;
    }
}

// ---- On the surface ----

bool isYellow(uint32_t p) {
    return coretest::channel(p, 16) > 200 && coretest::channel(p, 8) > 200 && coretest::channel(p, 0) < 80;
}

// Yellow pixels about the circles' centre, where the number goes.
int yellowAtCentre(const std::vector<uint32_t>& s) {
    int count = 0;
    for (int y = 860; y < 960; ++y)
        for (int x = 1180; x < 1280; ++x) count += isYellow(at(s, x, y));
    return count;
}

// Swaps the HUD's pictures for the test's own and puts them back after.
class BoardDraw : public hudtest::HudTest {
protected:
    void SetUp() override {
        hudtest::HudTest::SetUp();
        Image& image = Image::getInstance();
        saved_ = {image.stock, image.magicCircleA, image.magicCircleB};
        savedFonts_ = Font::getInstance().handles;
        image.stock = hudtest::loadPicture(TestPicture(10, 10, coretest::kGreen));
        image.magicCircleA = image.magicCircleB = -1;
        ASSERT_NE(image.stock, -1);
    }
    void TearDown() override {
        Image& image = Image::getInstance();
        image.stock = saved_[0];
        image.magicCircleA = saved_[1];
        image.magicCircleB = saved_[2];
        Font::getInstance().handles = savedFonts_;
    }

    // Which of the icons 0..3 (those on the surface) show.
    std::vector<bool> iconsShown(const std::vector<uint32_t>& s) {
        std::vector<bool> shown;
        for (int i = 0; i < 4; ++i) {
            const StockIconPosition p = stockIconPosition(i);
            shown.push_back(at(s, static_cast<int>(p.x), static_cast<int>(p.y)) == coretest::kGreen);
        }
        return shown;
    }

    std::vector<int> saved_;
    std::vector<int> savedFonts_;
};

TEST_F(BoardDraw, OneIconPerSpareLifeAndTheNumber) {
    ASSERT_GE(Font::getInstance().handles.size(), 5u);
    ASSERT_NE(Font::getInstance().handles[4], -1) << "the stand-in face should load";
    Player player;
    Board board;
    const struct {
        int stock;
        std::vector<bool> icons;
    } cases[] = {
        {-1, {false, false, false, false}},  // the last life lost: no icon, the number -1
        {0, {false, false, false, false}},
        {1, {true, false, false, false}},
        {2, {true, true, false, false}},
        {4, {true, true, true, true}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(platform::clearScreen(), 0);
        player.stock = c.stock;
        board.drawStock(player);
        const auto s = hudtest::readSurface();
        EXPECT_EQ(iconsShown(s), c.icons) << "stock " << c.stock;
        EXPECT_GT(yellowAtCentre(s), 50) << "stock " << c.stock;
    }
}

TEST_F(BoardDraw, NumberIsCentredOnTheCircles) {
    Player player;
    Board board;
    board.drawStock(player);
    const auto s = hudtest::readSurface();
    int left = 1280, right = -1, top = 960, bottom = -1;
    for (int y = 800; y < 960; ++y)
        for (int x = 1100; x < 1280; ++x)
            if (isYellow(at(s, x, y))) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, left);
    EXPECT_NEAR((left + right) / 2.0, 1230, 4);
    // The glyph sits inside the 72 px line centred on 910.
    EXPECT_GE(top, 910 - 36);
    EXPECT_LE(bottom, 910 + 36);
}

// Without the private face the number is left out and the rest still shows;
// also when the font table has no entry for it at all.
TEST_F(BoardDraw, MissingFontDrawsNoNumberOnly) {
    Player player;
    Board board;
    auto& handles = Font::getInstance().handles;
    ASSERT_GE(handles.size(), 5u);
    for (int missing = 0; missing < 2; ++missing) {
        if (missing == 0) {
            handles[4] = -1;
        } else {
            handles = savedFonts_;
            handles.pop_back();  // the handle still lies past the end
        }
        ASSERT_EQ(platform::clearScreen(), 0);
        board.drawStock(player);
        const auto s = hudtest::readSurface();
        EXPECT_EQ(yellowAtCentre(s), 0) << missing;
        EXPECT_EQ(iconsShown(s), (std::vector<bool>{true, true, false, false})) << missing;
    }
}

// A marks its top in red, B in blue; after 180 frames A has turned a quarter
// counter-clockwise (mark on the left) and B a quarter clockwise (right).
TEST_F(BoardDraw, CirclesTurnOppositeWays) {
    TestPicture a(80, 80), b(80, 80);
    a.fillRect(35, 0, 10, 12, coretest::kRed);
    b.fillRect(35, 0, 10, 12, coretest::kBlue);
    Image& image = Image::getInstance();
    image.magicCircleA = hudtest::loadPicture(a);
    image.magicCircleB = hudtest::loadPicture(b);
    Player player;
    player.stock = 0;
    Board board;
    board.frameCount = 180;
    board.drawStock(player);
    const auto s = hudtest::readSurface();
    EXPECT_EQ(at(s, 1230 - 34, 910), coretest::kRed);
    EXPECT_EQ(at(s, 1230 + 34, 910), coretest::kBlue);
    EXPECT_EQ(at(s, 1230, 910 - 34), coretest::kBlack);
}

}  // namespace
