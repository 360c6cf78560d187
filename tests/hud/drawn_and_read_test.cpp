// What the screen shows, read back from the surface: the game's layers in
// their order for each state (with pictures of the test's own, one solid
// colour each), the boss's second ring picture and its HP arc lying on the
// faint ring at the boss's post, the HUD's circles turning through play, the
// numbers the player reads (spare lives, level reached) and the background
// movie going round.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "app/font.h"
#include "app/image.h"
#include "app/new_image.h"
#include "app/new_image_bullet.h"
#include "app/parameter.h"
#include "game/background_manager.h"
#include "game/board.h"
#include "game/boss.h"
#include "game/bullet.h"
#include "game/bullet_manager.h"
#include "game/enemy_manager.h"
#include "game/game_scene.h"
#include "game/player.h"
#include "game/result.h"
#include "game/shot.h"
#include "hud_test_support.h"
#include "platform/graphics.h"
#include "platform/system.h"
#include "platform/text.h"

namespace {

using coretest::argb;
using coretest::TestPicture;
using hudtest::at;

constexpr uint32_t kRgb = 0x00ffffff;
constexpr uint32_t kBackground = argb(255, 40, 40, 40);
constexpr uint32_t kShip = argb(255, 0, 255, 255);
constexpr uint32_t kBoss = argb(255, 255, 0, 255);
constexpr uint32_t kShot = argb(255, 255, 0, 0);
constexpr uint32_t kBossBullet = argb(255, 255, 255, 0);
constexpr uint32_t kHud = argb(255, 0, 255, 0);

// Puts a value back when the test ends.
template <typename T>
class Swap {
public:
    Swap(T& place, T value) : place_(place), saved_(place) { place = value; }
    ~Swap() { place_ = saved_; }

private:
    T& place_;
    T saved_;
};

int solid(int w, int h, uint32_t colour) { return hudtest::loadPicture(TestPicture(w, h, colour)); }

class DrawnTest : public hudtest::HudTest {};

TEST_F(DrawnTest, EachStateDrawsItsLayersInOrder) {
    Image& image = Image::getInstance();
    NewImage& pictures = NewImage::getInstance();
    ASSERT_FALSE(NewImageBullet::getInstance().bullets.empty());
    ImageBulletElementEx& sheet = *NewImageBullet::getInstance().bullets[0];
    const int background = solid(1280, 960, kBackground);
    ASSERT_NE(background, -1);
    Swap<int> movie(image.movie, background);
    Swap<int> hitMark(image.hitMark, -1);
    Swap<int> circleA(image.magicCircleA, solid(100, 100, kHud));
    Swap<int> circleB(image.magicCircleB, -1);
    Swap<int> body(pictures.body[0]->handle, solid(60, 60, kShip));
    Swap<int> bossPicture(pictures.boss->handle, solid(60, 60, kBoss));
    Swap<int> shotFrame(sheet.handles[0], solid(16, 16, kShot));
    Swap<int> bulletFrame(sheet.handles[1], solid(16, 16, kBossBullet));

    GameScene game(nullptr, Parameter());
    Boss& boss = *game.enemyManager->boss;
    // Ship 610..669, boss 630..689, a shot 642..657, a boss bullet 647..662
    // on the ship's row; another boss bullet under the HUD's circle.
    game.player->x = 640.0f;
    game.player->y = 768.0f;
    boss.x = 660.0f;
    boss.y = 768.0f;
    boss.hp = 0;  // no HP ring
    auto bullet = [](float x, float y, int colour) {
        return std::make_shared<Bullet>(x, y, 0.0f, 0.0f, 0, colour, 0, -1);
    };
    game.bulletManager->playerShots->bullets.push_back(bullet(650.0f, 768.0f, 0));
    game.bulletManager->enemyShots->bullets.push_back(bullet(655.0f, 768.0f, 1));
    game.bulletManager->enemyShots->bullets.push_back(bullet(1190.0f, 950.0f, 1));

    struct Spot {
        const char* what;
        int x, y;
        uint32_t playing, showingResult;
    };
    const Spot spots[] = {
        {"background alone", 100, 900, kBackground, kBackground},
        {"ship alone", 615, 768, kShip, kShip},
        {"boss over ship", 635, 768, kBoss, kBoss},
        {"boss alone", 685, 768, kBoss, kBoss},
        {"shot over ship and boss", 644, 768, kShot, kBoss},
        {"boss bullet over shot", 650, 768, kBossBullet, kBoss},
        {"boss bullet over boss", 661, 768, kBossBullet, kBoss},
        {"HUD over boss bullet", 1190, 950, kHud, kBackground},
    };
    for (int state : {GameState::Playing, GameState::ShowingResult}) {
        game.state = state;
        ASSERT_EQ(platform::clearScreen(), 0);
        game.draw();
        const auto s = hudtest::readSurface();
        for (const Spot& p : spots) {
            const uint32_t want = state == GameState::Playing ? p.playing : p.showingResult;
            EXPECT_EQ(at(s, p.x, p.y) & kRgb, want & kRgb) << p.what << " in state " << state;
        }
        // The panel darkens the middle of the screen only under the result.
        const uint32_t middle = at(s, 400, 300) & kRgb;
        if (state == GameState::Playing) {
            EXPECT_EQ(middle, kBackground & kRgb);
        } else {
            EXPECT_LT(coretest::channel(middle, 0), 40) << "no result panel";
        }
    }
    game.state = GameState::Leaving;
    ASSERT_EQ(platform::clearScreen(), 0);
    game.draw();
    EXPECT_EQ(at(hudtest::readSurface(), 100, 900) & kRgb, 0u) << "leaving draws nothing";
}

TEST_F(DrawnTest, TheBossDrawsItsSecondRingPictureOverTheFirst) {
    NewImage& pictures = NewImage::getInstance();
    constexpr uint32_t kSecond = argb(255, 0, 0, 255);
    // The first ring is clear, so only the second can colour the arc.
    Swap<int> first(pictures.hpRing->handle, solid(100, 100, argb(0, 0, 0, 0)));
    Swap<int> second(pictures.hpRingBackSpell->handle, solid(100, 100, kSecond));
    Swap<int> bossPicture(pictures.boss->handle, -1);
    Boss boss(640.0f, 480.0f);
    boss.maxHp = boss.hp = 1800;
    boss.draw();
    const auto s = hudtest::readSurface();
    // Inside the full ring, away from its centre.
    EXPECT_EQ(at(s, 640 + 30, 480) & kRgb, kSecond & kRgb);
    EXPECT_EQ(at(s, 640, 480 - 30) & kRgb, kSecond & kRgb);
}

// The angle, in degrees clockwise from 12 o'clock, of the middle of the
// pixels `match` accepts about (cx, cy); NaN when there are none.
template <typename Match>
double angleOfMark(const std::vector<uint32_t>& s, int cx, int cy, int reach, Match match) {
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = cy - reach; y <= cy + reach; ++y)
        for (int x = cx - reach; x <= cx + reach; ++x)
            if (match(at(s, x, y))) {
                sx += x + 0.5 - cx;
                sy += y + 0.5 - cy;
                ++n;
            }
    if (n == 0) return std::nan("");
    const double degrees = std::atan2(sx, -sy) * 180.0 / 3.14159265358979323846;
    return degrees < 0 ? degrees + 360.0 : degrees;
}

// The difference of two angles in degrees, folded into -180..180.
double turnBetween(double from, double to) { return std::remainder(to - from, 360.0); }

// The HUD's circles turn with every frame of play, the boss's entry and the
// fight alike: half a degree a frame, A counter-clockwise and B clockwise.
TEST_F(DrawnTest, TheHudCirclesTurnThroughTheFight) {
    TestPicture a(80, 80), b(80, 80);
    a.fillRect(35, 0, 10, 12, coretest::kRed);
    b.fillRect(35, 0, 10, 12, coretest::kBlue);
    Image& image = Image::getInstance();
    Swap<int> circleA(image.magicCircleA, hudtest::loadPicture(a));
    Swap<int> circleB(image.magicCircleB, hudtest::loadPicture(b));
    Swap<int> icon(image.stock, -1);
    ASSERT_NE(image.magicCircleA, -1);
    ASSERT_NE(image.magicCircleB, -1);

    GameScene game(nullptr, Parameter());
    int frames = 0;
    while (game.enemyManager->boss->state != BossState::Fighting && frames < 400) {
        game.update();
        ++frames;
    }
    ASSERT_EQ(game.enemyManager->boss->state, BossState::Fighting);
    for (int i = 0; i < 60; ++i) game.update();  // a second of the fight
    frames += 60;
    ASSERT_EQ(game.state, GameState::Playing);

    ASSERT_EQ(platform::clearScreen(), 0);
    game.board->drawStock(*game.player);
    const auto s = hudtest::readSurface();
    auto red = [](uint32_t p) {
        return coretest::channel(p, 16) > 128 && coretest::channel(p, 8) < 100 && coretest::channel(p, 0) < 100;
    };
    auto blue = [](uint32_t p) {
        return coretest::channel(p, 0) > 128 && coretest::channel(p, 8) < 100 && coretest::channel(p, 16) < 100;
    };
    const double turned = (frames % 720) * 0.5;
    EXPECT_NEAR(turnBetween(angleOfMark(s, 1230, 910, 40, red), -turned), 0.0, 2.0)
        << "circle A after " << frames << " frames of play";
    EXPECT_NEAR(turnBetween(angleOfMark(s, 1230, 910, 40, blue), turned), 0.0, 2.0)
        << "circle B after " << frames << " frames of play";
}

// At its post the boss stands at y 199.91666 (its glide stops 1/3600 short);
// the arc is centred on the whole pixel that position is cut to, so it covers
// its 100 px picture from row 199 - 50 on, and lies on the faint ring drawn
// at the boss's own position: neither sticks out of the other.
TEST_F(DrawnTest, TheHpArcIsCentredOnTheBossCutToWholePixels) {
    NewImage& pictures = NewImage::getInstance();
    constexpr uint32_t kArc = argb(255, 0, 255, 0);
    Swap<int> first(pictures.hpRing->handle, solid(100, 100, kArc));
    Swap<int> second(pictures.hpRingBackSpell->handle, solid(100, 100, argb(0, 0, 0, 0)));
    Swap<int> bossPicture(pictures.boss->handle, -1);
    Boss boss(640.0f, -100.0f);
    while (boss.state != BossState::Fighting) boss.update();
    ASSERT_EQ(boss.hp, 1800);
    ASSERT_GT(boss.y, 199.9f);
    ASSERT_LT(boss.y, 200.0f);
    ASSERT_EQ(boss.x, 640.0f);

    boss.draw();
    const auto s = hudtest::readSurface();
    // The arc at full strength; the faint ring (alpha 32) shows only in the
    // square's corners, which the gauge's triangles do not reach.
    hudtest::Extent arc, lit;
    for (int y = 100; y < 300; ++y)
        for (int x = 540; x < 740; ++x) {
            const int g = coretest::channel(at(s, x, y), 8);
            if (g > 200) arc.add(x, y);
            if (g > 0) lit.add(x, y);
        }
    EXPECT_EQ(arc.left, 640 - 50);
    EXPECT_EQ(arc.right, 640 + 50 - 1);
    EXPECT_EQ(arc.top, 199 - 50) << "the arc's centre row";
    EXPECT_EQ(arc.bottom, 199 + 50 - 1) << "the arc's centre row";
    EXPECT_EQ(lit.top, arc.top) << "the faint ring sticks out above the arc";
    EXPECT_EQ(lit.bottom, arc.bottom) << "the arc sticks out below the faint ring";
    EXPECT_EQ(lit.left, arc.left);
    EXPECT_EQ(lit.right, arc.right);
}

// The yellow pixels of the region, row by row (1 yellow, 0 not).
std::vector<uint8_t> yellowMask(const std::vector<uint32_t>& s, int left, int top, int right, int bottom) {
    std::vector<uint8_t> mask;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const uint32_t p = at(s, x, y);
            mask.push_back(coretest::channel(p, 16) > 128 && coretest::channel(p, 8) > 128 && coretest::channel(p, 0) < 100);
        }
    return mask;
}

TEST_F(DrawnTest, TheSpareLifeNumberIsTheCountItself) {
    Image& image = Image::getInstance();
    Swap<int> circleA(image.magicCircleA, -1);
    Swap<int> circleB(image.magicCircleB, -1);
    Swap<int> icon(image.stock, -1);
    const int font = Font::getInstance().handles.size() > 4 ? Font::getInstance().handles[4] : -1;
    ASSERT_NE(font, -1) << "the stand-in face should load";
    Player player;  // 2 spare lives at the start
    Board board;
    for (int stock : {2, 1, 0, -1}) {
        if (stock != 2) player.stock = stock;
        ASSERT_EQ(platform::clearScreen(), 0);
        board.drawStock(player);
        const auto drawn = yellowMask(hudtest::readSurface(), 1130, 830, 1280, 960);
        // The count written out here, centred on the circles at (1230, 910).
        char text[16];
        std::snprintf(text, sizeof text, "%d", stock);
        ASSERT_EQ(platform::clearScreen(), 0);
        const int size = platform::fontSize(font);
        platform::drawStringWithFont(1230 - platform::stringWidthWithFont(text, -1, font) / 2, 910 - size / 2, text,
                                     platform::makeColour(255, 255, 0), font, 0);
        const auto expected = yellowMask(hudtest::readSurface(), 1130, 830, 1280, 960);
        EXPECT_EQ(drawn, expected) << "the number shown for " << stock << " spare lives";
        EXPECT_GT(std::count(expected.begin(), expected.end(), 1), 20);
    }
}

TEST_F(DrawnTest, TheResultShowsThePhaseReachedAsTheLevel) {
    EnemyManager enemies;
    enemies.boss = std::make_shared<Boss>(640.0f, -100.0f);
    Player player;
    Result result;
    for (int phase : {0, 3, 7}) {
        enemies.boss->phase = phase;
        ASSERT_EQ(platform::clearScreen(), 0);
        result.drawPanel(enemies, player);
        const auto drawn = hudtest::readSurface();
        // The line written out here with the level, where the panel puts it.
        char line[64];
        std::snprintf(line, sizeof line, "到達ステージは Lv%d です", phase);
        ASSERT_EQ(platform::clearScreen(), 0);
        platform::setDefaultFontSize(32);
        const int x = 640 - platform::stringWidth("到達ステージは Lv%d です", -1) / 2;
        platform::drawString(x, 480, line, platform::makeColour(255, 255, 255), 0);
        platform::setDefaultFontSize(16);
        const auto expected = hudtest::readSurface();
        int differing = 0, lit = 0;
        for (int y = 470; y < 525; ++y)
            for (int px = 200; px < 1080; ++px) {
                differing += (at(drawn, px, y) & kRgb) != (at(expected, px, y) & kRgb);
                lit += (at(expected, px, y) & kRgb) != 0;
            }
        EXPECT_EQ(differing, 0) << "level " << phase;
        EXPECT_GT(lit, 100);
    }
}

TEST_F(DrawnTest, TheBackgroundMovieStartsAgainWhenItEnds) {
    Image& image = Image::getInstance();
    if (image.movie == -1) GTEST_SKIP() << "no background movie in the data folder";
    int now = 100000;
    platform::setClockSource([&now] { return now; });
    auto shown = [&](int ms) {
        // Walk the clock on as frames do, so the movie keeps up.
        while (now < ms) {
            now += 100;
            platform::drawGraph(0, 0, image.movie, true);
        }
        EXPECT_EQ(platform::clearScreen(), 0);
        platform::drawGraph(0, 0, image.movie, true);
        return hudtest::readSurface();
    };
    {
        BackGroundManager background;
        const int start = now;
        const auto early = shown(start + 1000);
        const auto middle = shown(start + 5000);
        const auto again = shown(start + 8000 + 1000);
        EXPECT_NE(early, middle) << "the movie does not move";
        EXPECT_EQ(early, again) << "the movie did not start again after its 8 seconds";
    }
    platform::setClockSource({});
}

}  // namespace
