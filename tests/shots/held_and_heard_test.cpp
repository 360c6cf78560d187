// What the player hears at the volume the game sets (the shot sound, the hit
// on the boss, the death at respawn), and the focused form kept while Shift
// stays held over many frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "app/sound.h"
#include "game/bullet.h"
#include "platform/input.h"
#include "platform/sound.h"
#include "shots_support.h"

namespace {

using shotstest::Game;
namespace key = platform::key;

class HeardTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!shotstest::kitStarted()) GTEST_SKIP() << "the kit does not start here";
        stopAll();
    }
    void TearDown() override { stopAll(); }

    static void stopAll() {
        const Sound& s = Sound::getInstance();
        platform::stopSound(s.shot);
        platform::stopSound(s.death);
        for (int h : s.effect) platform::stopSound(h);
    }
};

// The loudest sample heard over the first 50 ms after `start`, with nothing
// else playing.
float heardPeak(const std::function<void()>& start) {
    const int frames = platform::soundMixRate() / 20;
    std::vector<float> out(static_cast<std::size_t>(frames) * 2);
    start();
    EXPECT_EQ(platform::mixSoundFrames(out.data(), frames), 0);
    float peak = 0.0f;
    for (float v : out) peak = std::max(peak, std::fabs(v));
    return peak;
}

// Level of a volume on the kit's scale, relative to full: 40 dB over 255
// steps.
double levelOf(int volume) { return std::pow(10.0, -(255 - volume) * (40.0 / 255.0) / 20.0); }

TEST_F(HeardTest, ShotAndHitSoundsPlayAtTheirOwnVolumes) {
    struct Case {
        const char* what;
        int sound;
        int volume;
        std::function<void(Game&)> play;
    };
    const Sound& s = Sound::getInstance();
    const Case cases[] = {
        {"shot sound with Z held", s.shot, 204, [](Game& g) { g.frame({key::Z}); }},
        {"hit on the boss", s.effect[5], 153,
         [](Game& g) {
             auto& shots = g.bulletManager->playerShots->bullets;
             shots.push_back(std::make_shared<Bullet>(640.0f, 200.0f, 0.75f, 20.0f, 0, 0, 0, -1));
             ASSERT_TRUE(NewOut::onBossHit(*g.bulletManager, *g.enemyManager, shots.back().get()));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_GE(c.sound, 0);
        // The same sound from its start at full volume, for comparison.
        const float full = heardPeak([&] {
            platform::setSoundVolume(c.sound, 255);
            platform::playSound(c.sound, platform::PlayMode::Background, true);
        });
        ASSERT_GT(full, 0.01f);
        platform::stopSound(c.sound);
        Game game;
        const float heard = heardPeak([&] { c.play(game); });
        EXPECT_NEAR(heard / full, levelOf(c.volume), 0.01);
        platform::stopSound(c.sound);
        platform::setSoundVolume(c.sound, 255);
    }
}

TEST_F(HeardTest, DeathSoundRestartsFromItsStartAtTheRespawn) {
    const int death = Sound::getInstance().death;
    ASSERT_GE(death, 0);
    Game game;
    Player& ship = *game.player;
    // Still playing from an earlier hit, well into the sound.
    platform::playSound(death, platform::PlayMode::Background, true);
    shotstest::advanceClock(100);
    ASSERT_GT(platform::soundPlayCursorBytes(death), 0);
    ship.stock -= 1;
    ship.respawning = 1;
    ship.framesSinceHit = 0;
    shotstest::inputFrame({});
    ship.update();
    EXPECT_EQ(platform::isSoundPlaying(death), 1);
    EXPECT_EQ(platform::soundPlayCursorBytes(death), 0);
}

TEST_F(HeardTest, ADrumStoppedHalfwayStartsAgainFromItsStart) {
    for (int band = 0; band < 5; ++band) {
        const int drum = Sound::getInstance().effect[band];
        ASSERT_GE(drum, 0);
        platform::playSound(drum, platform::PlayMode::Background, true);
        shotstest::advanceClock(100);
        platform::stopSound(drum);
        ASSERT_GT(platform::soundPlayCursorBytes(drum), 0);
        Bullet bullet(640.0f, 200.0f, 0.25f, 5.0f, 0, band, 0, band);
        EXPECT_EQ(platform::isSoundPlaying(drum), 1) << "band " << band;
        EXPECT_EQ(platform::soundPlayCursorBytes(drum), 0) << "band " << band;
        platform::stopSound(drum);
    }
}

TEST_F(HeardTest, ShiftHeldKeepsEveryVolleyFocused) {
    Game game;
    const float x = game.player->x, y = game.player->y;
    for (int f = 0; f < 13; ++f) game.frame({key::Z, key::LeftShift});
    const auto& shots = game.bulletManager->playerShots->bullets;
    ASSERT_EQ(shots.size(), 20u);  // frames 0, 3, 6, 9 and 12
    const float focusedDx[4] = {-3, 3, -10, 10};
    const float focusedDy[4] = {-15, -15, -5, -5};
    int i = 0;
    for (const auto& shot : shots) {
        const int k = i % 4, volley = i / 4;
        // Each volley has flown 20 px a frame since it left.
        const int flown = 13 - 3 * volley;
        EXPECT_NEAR(shot->x, x + focusedDx[k], 1e-3) << "volley " << volley << " shot " << k;
        EXPECT_NEAR(shot->y, y + focusedDy[k] - 20.0f * flown, 1e-3) << "volley " << volley << " shot " << k;
        ++i;
    }
}

}  // namespace
