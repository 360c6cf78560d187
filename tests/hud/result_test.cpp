// The result panel: where its box and texts sit, the verdict of a cleared game
// and the blinking prompt.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/enemy_manager.h"
#include "game/player.h"
#include "game/result.h"
#include "hud_test_support.h"
#include "platform/text.h"

using hudtest::at;
using hudtest::Extent;
using hudtest::extentOf;

namespace {

TEST(ResultTest, PromptBlinksEveryEightyFrames) {
    const struct {
        int counter, alpha;
    } cases[] = {{0, 128}, {20, 256}, {40, 127}, {60, 0}, {100, 256}, {140, 0}, {180, 256}};
    for (const auto& c : cases) EXPECT_EQ(resultPromptAlpha(c.counter), c.alpha) << c.counter;
    Result result;
    EXPECT_EQ(result.counter, 0);
    EXPECT_TRUE(result.update());
    EXPECT_EQ(result.counter, 0);  // only the game scene raises it
}

int brightness(uint32_t p) {
    return std::max({coretest::channel(p, 16), coretest::channel(p, 8), coretest::channel(p, 0)});
}
bool isYellow(uint32_t p) {
    return coretest::channel(p, 16) > 200 && coretest::channel(p, 8) > 200 && coretest::channel(p, 0) < 80;
}
bool isWhite(uint32_t p) { return coretest::channel(p, 0) > 200 && coretest::channel(p, 16) > 200; }

// The leftmost pixel of rows top..top+height-1 that `match` accepts, or -1.
template <typename Match>
int leftmost(const std::vector<uint32_t>& s, int top, int height, Match match) {
    for (int x = 0; x < platform::kSurfaceWidth; ++x)
        for (int y = top; y < top + height; ++y)
            if (match(at(s, x, y))) return x;
    return -1;
}

class ResultDraw : public hudtest::HudTest {
protected:
    void SetUp() override {
        hudtest::HudTest::SetUp();
        enemies_.boss = std::make_shared<Boss>(640.0f, -100.0f);
    }

    std::vector<uint32_t> drawPanel(int phase, int stock, int counter = 20) {
        EXPECT_EQ(platform::clearScreen(), 0);
        enemies_.boss->phase = phase;
        player_.stock = stock;
        result_.counter = counter;
        result_.drawPanel(enemies_, player_);
        return hudtest::readSurface();
    }

    // Where a text of the panel starts when centred at 32 px.
    static int centredAt32(const char* text) {
        platform::setDefaultFontSize(32);
        const int x = 640 - platform::stringWidth(text, -1) / 2;
        platform::setDefaultFontSize(16);
        return x;
    }

    EnemyManager enemies_;
    Player player_;
    Result result_;
};

// PERFECT needs all ten phases and both spare lives; a lost game shows no
// verdict at all.
TEST_F(ResultDraw, VerdictOfAClearedGame) {
    const char* const perfect = "PERFECT！";
    const char* const congratulations = "CONGRATULATIONS！";
    const struct {
        int phase, stock;
        const char* verdict;
    } cases[] = {
        {10, 2, perfect}, {10, 1, congratulations}, {10, 0, congratulations}, {9, 2, nullptr}, {0, -1, nullptr},
    };
    for (const auto& c : cases) {
        const auto s = drawPanel(c.phase, c.stock);
        const int x = leftmost(s, 526, 44, isYellow);
        if (!c.verdict) {
            EXPECT_EQ(x, -1) << c.phase << " " << c.stock;
            continue;
        }
        const int want = centredAt32(c.verdict);
        EXPECT_GE(x, want) << c.phase << " " << c.stock;
        EXPECT_LE(x, want + 6) << c.phase << " " << c.stock;
    }
}

// The level line is centred on its format as written, so where it starts
// does not depend on the level.
TEST_F(ResultDraw, LevelLineStartsInTheSamePlaceForEveryLevel) {
    const int want = centredAt32("到達ステージは Lv%d です");
    for (int phase : {0, 3, 10}) {
        const auto s = drawPanel(phase, 2);
        const int x = leftmost(s, 476, 44, isWhite);
        EXPECT_GE(x, want) << phase;
        EXPECT_LE(x, want + 6) << phase;
    }
    const auto s = drawPanel(0, 2);
    const int title = leftmost(s, 376, 44, isWhite);
    EXPECT_GE(title, centredAt32("- Result -"));
    EXPECT_LE(title, centredAt32("- Result -") + 6);
}

TEST_F(ResultDraw, PromptBlinks) {
    const struct {
        int counter;
        int low, high;  // the brightest pixel of the prompt
    } cases[] = {{0, 100, 150}, {20, 240, 255}, {60, 0, 0}};
    for (const auto& c : cases) {
        const auto s = drawPanel(3, 2, c.counter);
        int brightest = 0;
        for (int y = 626; y < 652; ++y)
            for (int x = 340; x < 940; ++x) brightest = std::max(brightest, brightness(at(s, x, y)));
        EXPECT_GE(brightest, c.low) << c.counter;
        EXPECT_LE(brightest, c.high) << c.counter;
    }
}

// The box darkens what lies under it; afterwards plain drawing and the
// 16 px default size are in force again, even when the prompt was invisible.
TEST_F(ResultDraw, BoxDarkensAndTheStateIsLeftPlain) {
    ASSERT_EQ(platform::drawBox(0, 0, 1280, 960, platform::makeColour(255, 255, 255), true), 0);
    enemies_.boss->phase = 3;
    result_.counter = 60;
    result_.drawPanel(enemies_, player_);
    auto s = hudtest::readSurface();
    EXPECT_NEAR(coretest::channel(at(s, 345, 285), 16), 55, 3);
    EXPECT_EQ(at(s, 339, 285), coretest::kWhite);
    EXPECT_EQ(at(s, 940, 285), coretest::kWhite);
    EXPECT_EQ(platform::defaultFontSize(), 16);
    ASSERT_EQ(platform::drawBox(0, 0, 10, 10, platform::makeColour(0, 0, 255), true), 0);
    s = hudtest::readSurface();
    EXPECT_EQ(at(s, 5, 5), coretest::kBlue);
}

// Where the panel puts its box and texts, read back from the surface: each
// text's lit pixels must cover exactly the pixels of the same text written
// here at the panel's place for it (centred on x 640; the level line on its
// format as written), and the box must darken exactly its rectangle.
TEST_F(ResultDraw, BoxAndTextsSitWhereThePanelPutsThem) {
    // The box over a white screen: the darkened pixels are the box alone
    // (the texts lie inside it). A box drawn to (940, 680) covers up to the
    // pixel before.
    ASSERT_EQ(platform::drawBox(0, 0, 1280, 960, platform::makeColour(255, 255, 255), true), 0);
    enemies_.boss->phase = 10;
    player_.stock = 2;
    result_.counter = 20;  // the prompt at full strength
    result_.drawPanel(enemies_, player_);
    const Extent box = extentOf(hudtest::readSurface(), 0, platform::kSurfaceHeight,
                                [](uint32_t p) { return brightness(p) < 128; });
    Extent wantBox;
    wantBox.add(340, 280);
    wantBox.add(939, 679);
    EXPECT_EQ(box, wantBox) << "the box";

    // The texts over black, where the box leaves black as it is.
    const auto panel = drawPanel(10, 2, 20);
    const struct {
        const char* what;
        const char* text;     // as written on the panel
        const char* centred;  // the text whose width centres it
        int size, y;
        bool yellow;
    } texts[] = {
        {"title", "- Result -", "- Result -", 32, 380, false},
        {"level line", "到達ステージは Lv10 です", "到達ステージは Lv%d です", 32, 480, false},
        {"verdict", "PERFECT！", "PERFECT！", 32, 530, true},
        {"prompt", "Zキーを押すとタイトルに戻ります", "Zキーを押すとタイトルに戻ります", 16, 630, false},
    };
    for (const auto& t : texts) {
        // Rows a shifted text would still reach, and no other text of its
        // colour does.
        const int top = t.y - 20, bottom = t.y + t.size + 20;
        const Extent shown = t.yellow ? extentOf(panel, top, bottom, isYellow) : extentOf(panel, top, bottom, isWhite);
        ASSERT_EQ(platform::clearScreen(), 0);
        platform::setDefaultFontSize(t.size);
        const int x = 640 - platform::stringWidth(t.centred, -1) / 2;
        platform::drawString(x, t.y, t.text, t.yellow ? platform::makeColour(255, 255, 0) : platform::makeColour(255, 255, 255), 0);
        platform::setDefaultFontSize(16);
        const auto alone = hudtest::readSurface();
        const Extent want = t.yellow ? extentOf(alone, top, bottom, isYellow) : extentOf(alone, top, bottom, isWhite);
        ASSERT_GE(want.right, want.left) << t.what << ": nothing drawn";
        EXPECT_EQ(shown, want) << t.what;
    }
}

TEST_F(ResultDraw, WithoutABossTheLevelIsZero) {
    enemies_.boss.reset();
    result_.drawPanel(enemies_, player_);
    const auto s = hudtest::readSurface();
    EXPECT_NE(leftmost(s, 476, 44, isWhite), -1);
    EXPECT_EQ(leftmost(s, 526, 44, isYellow), -1);
}

}  // namespace
