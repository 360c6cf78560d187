// Whole frames of the game on the software renderer: our own shortcuts to
// SDL's draws (turned sprites added by our own copy, unturned pictures copied
// without SDL's turning, the movie copied without blending) leave every pixel
// as SDL's own paths draw it, on the title, the song list and three fights
// full of bullets, glowing ones among them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/looper.h"
#include "app/scene.h"
#include "game/boss.h"
#include "game/bullet_manager.h"
#include "game/enemy_manager.h"
#include "game/game_scene.h"
#include "game/player.h"
#include "game/shot.h"
#include "game_driver.h"
#include "music/rise_tables.h"
#include "platform/detail/render.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/kit.h"

namespace {

driver::Options dataOptions() {
    driver::Options o;
    if (const char* dir = std::getenv("GAME_DATA_DIR")) o.dataDir = dir;
    return o;
}

class WholeFrames : public ::testing::Test {
protected:
    void TearDown() override { platform::detail::setOwnDrawPaths(true); }

    // The running scene drawn again, as SDL's paths and as ours draw it; the
    // clock stands still between the two, so the movie shows one picture.
    void expectSamePixels(driver::GameDriver& d, const char* what) {
        SCOPED_TRACE(what);
        std::vector<uint32_t> frames[2];
        for (int own = 0; own < 2; ++own) {
            platform::detail::setOwnDrawPaths(own == 1);
            platform::clearScreen();
            d.looper().scenes.back()->draw();
            ASSERT_TRUE(platform::readBackBuffer(frames[own]));
        }
        ASSERT_EQ(frames[0].size(), frames[1].size());
        int differ = 0, lit = 0;
        for (std::size_t i = 0; i < frames[0].size(); ++i) {
            if (frames[0][i] != frames[1][i]) ++differ;
            if ((frames[0][i] & 0xffffff) != 0) ++lit;
        }
        EXPECT_EQ(differ, 0);
        EXPECT_GT(lit, 10000) << "the frame should show something";
    }
};

TEST_F(WholeFrames, OwnDrawPathsGiveSdlsPixels) {
    driver::GameDriver d(dataOptions());
    d.step();
    ASSERT_EQ(d.runningScene(), SceneId::Title);
    expectSamePixels(d, "title");

    d.holdKeys({platform::key::Z});
    d.step();
    d.holdKeys({});
    d.runUntil([&] { return d.runningScene() == SceneId::MusicSelect; }, 10);
    ASSERT_EQ(d.runningScene(), SceneId::MusicSelect);
    d.step();
    expectSamePixels(d, "song list");

    // The ring, the launcher's glowing stream and the stones with their
    // glowing moons, each well into its fight.
    for (int pattern : {0, 4, 6}) {
        SCOPED_TRACE(testing::Message() << "pattern " << pattern);
        d.startWorstLoad(pattern, 1200);
        d.runUntil([] { return false; }, 240);
        ASSERT_GT(d.game()->bulletManager->enemyShots->bullets.size(), 100u);
        expectSamePixels(d, "fight");
        d.beforeEachFrame({});
    }
}

}  // namespace
