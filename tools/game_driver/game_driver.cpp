/*
 * Runs the real game headless and deterministically. The constructor enters the data folder and
 * starts the kit on an offscreen surface without an audio device. It replaces the platform clock
 * with a shared counter that only the sleep function advances, fixes the random seed, resets the
 * rise tables and builds the Looper. step runs the per-frame hook and then one Looper frame.
 * digest reads the top scene's player, boss and bullet lists into a FrameDigest whose bullet hash
 * changes with any bullet field. The destructor destroys the Looper first, then removes the
 * injected input, clock, sleep and seed and returns to the previous folder.
 */
#include "game_driver.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/looper.h"
#include "app/parameter.h"
#include "app/scene.h"
#include "game/boss.h"
#include "game/bullet.h"
#include "game/bullet_manager.h"
#include "game/enemy_manager.h"
#include "game/game_scene.h"
#include "game/music_select_scene.h"
#include "game/player.h"
#include "game/shot.h"
#include "game/title_scene.h"
#include "main/game_setup.h"
#include "music/rise_tables.h"
#include "platform/input.h"
#include "platform/kit.h"
#include "platform/sound.h"
#include "platform/system.h"

namespace driver {
namespace {

constexpr int kClockStart = 1000;

uint64_t fold(uint64_t hash, const void* data, std::size_t bytes) {
    // FNV-1a: cheap, and any change of a bit changes the digest.
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < bytes; ++i) {
        hash ^= p[i];
        hash *= 1099511628211ull;
    }
    return hash;
}

template <class T>
uint64_t foldValue(uint64_t hash, const T& value) {
    return fold(hash, &value, sizeof value);
}

// Each bullet's fields are folded in a fixed order, list by list, so a changed value or a
// reordered list gives a different hash.
uint64_t foldBullets(uint64_t hash, const Shot& shot) {
    for (const auto& b : shot.bullets) {
        hash = foldValue(hash, b->x);
        hash = foldValue(hash, b->y);
        hash = foldValue(hash, b->angle);
        hash = foldValue(hash, b->speed);
        hash = foldValue(hash, b->kind);
        hash = foldValue(hash, b->colour);
        hash = foldValue(hash, b->tag);
        hash = foldValue(hash, b->age);
    }
    return hash;
}

// The kit as the whole-game runs need it: an offscreen surface and sounds
// that play on the kit's clock instead of a device.
void startKit() {
    // A kit already running with an audio device is ended so that it restarts below without one; a
    // kit running without a device is kept as it is.
    if (platform::kitRunning() && platform::audioDeviceOpen()) platform::kitEnd();
    if (platform::kitRunning()) return;
    // The last argument 0 keeps a video driver already chosen in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    platform::setAudioDeviceAllowed(false);
    if (platform::kitStart() != 0) {
        std::fprintf(stderr, "game driver: the kit did not start on the offscreen driver\n");
        std::exit(1);
    }
    platform::setDrawTarget(platform::kBackBuffer);
}

}  // namespace

std::string FrameDigest::line() const {
    // snprintf cuts the line at 511 characters rather than overrunning.
    char text[512];
    std::snprintf(text, sizeof text,
                  "f%d s%d g%d ship %.7g %.7g st%d rs%d inv%d boss %.7g %.7g bs%d ph%d pt%d hp%d "
                  "th %d %d %d %d %d bc %d %d %d %d %d shots %d bullets %d h%016llx",
                  frame, scene, gameState, shipX, shipY, stock, respawning, invincibleTimer, bossX, bossY,
                  bossState, phase, pattern, hp, thresholds[0], thresholds[1], thresholds[2], thresholds[3],
                  thresholds[4], bandCounts[0], bandCounts[1], bandCounts[2], bandCounts[3], bandCounts[4],
                  playerShots, enemyBullets, static_cast<unsigned long long>(bulletHash));
    return text;
}

GameDriver::GameDriver(const Options& options) {
    if (!options.dataDir.empty()) {
        char here[PATH_MAX];
        // previousDir stays empty if getcwd fails, and then the destructor does not change
        // folders.
        if (getcwd(here, sizeof here)) previousDir = here;
        if (chdir(options.dataDir.c_str()) != 0) {
            std::fprintf(stderr, "game driver: cannot enter %s\n", options.dataDir.c_str());
            std::exit(1);
        }
    }
    startKit();

    clock = std::make_shared<int>(kClockStart);
    // The lambdas hold their own copy of the shared pointer, so the counter lives as long as the
    // installed clock. Time moves only when the game sleeps.
    auto c = clock;
    platform::setClockSource([c] { return *c; });
    platform::setSleepFunction([c](int ms) { *c = (*c + ms) & INT_MAX; });
    platform::setFixedRandomSeed(true, options.seed);
    platform::seedRandom(options.seed);
    // Starts with every key up and pad 0 injected, before the first frame.
    holdKeys({});
    resetRiseTables();

    registerGameWithLooper();
    loop = std::make_unique<Looper>();
}

GameDriver::~GameDriver() {
    // The Looper and its scenes go first, while the injected input, clock and seed are still
    // installed.
    loop.reset();
    holdKeys({});
    platform::injectKeys(nullptr);
    platform::injectPad(-1);
    platform::setClockSource({});
    platform::setSleepFunction({});
    platform::setFixedRandomSeed(false);
    if (!previousDir.empty() && chdir(previousDir.c_str()) != 0) {
        std::fprintf(stderr, "game driver: cannot return to %s\n", previousDir.c_str());
    }
}

void GameDriver::startGame(int musicNum) {
    Parameter parameter;
    parameter.set("MusicNum", musicNum);
    loop->onSceneChanged(SceneId::Game, parameter, true);
}

void GameDriver::holdKeys(std::vector<int> keys) {
    uint8_t down[256] = {};
    // Codes outside 0 to 255 are dropped.
    for (const int k : keys)
        if (k >= 0 && k < 256) down[k] = 1;
    platform::injectKeys(down);
    platform::injectPad(0);
}

void GameDriver::beforeEachFrame(std::function<void(int)> h) { hook = std::move(h); }

void GameDriver::step() {
    // The hook sees the number of the frame about to run, starting from 0.
    if (hook) hook(frameNumber);
    platform::pumpMessages();
    platform::clearScreen();
    loop->loop();
    platform::present();
    ++frameNumber;
}

int GameDriver::runUntil(const std::function<bool()>& done, int limit) {
    int frames = 0;
    while (frames < limit) {
        step();
        ++frames;
        // done is checked only after a frame, so a positive limit always runs at least one frame.
        // A limit of 0 or less runs none and returns 0.
        if (done()) break;
    }
    return frames;
}

GameScene* GameDriver::game() const {
    if (loop->scenes.empty()) return nullptr;
    // Only the top scene counts; a game scene underneath another scene gives null.
    return dynamic_cast<GameScene*>(loop->scenes.back().get());
}

int GameDriver::runningScene() const {
    if (loop->scenes.empty()) return -1;
    AbstractScene* top = loop->scenes.back().get();
    if (dynamic_cast<TitleScene*>(top)) return SceneId::Title;
    if (dynamic_cast<GameScene*>(top)) return SceneId::Game;
    if (dynamic_cast<MusicSelectScene*>(top)) return SceneId::MusicSelect;
    return -1;
}

FrameDigest GameDriver::digest() const {
    FrameDigest d;
    d.frame = frameNumber;
    d.scene = runningScene();
    const GameScene* g = game();
    // Without a game scene only frame and scene are filled in, and gameState stays -1.
    if (!g) return d;
    d.gameState = g->state;
    if (g->player) {
        d.shipX = g->player->x;
        d.shipY = g->player->y;
        d.stock = g->player->stock;
        d.respawning = g->player->respawning;
        d.invincibleTimer = g->player->invincibleTimer;
    }
    if (g->enemyManager && g->enemyManager->boss) {
        const Boss& boss = *g->enemyManager->boss;
        d.bossX = boss.x;
        d.bossY = boss.y;
        d.bossState = boss.state;
        d.phase = boss.phase;
        d.pattern = boss.pattern;
        d.hp = boss.hp;
    }
    // The FNV-1a offset basis: with no bullets in either list the hash keeps this value.
    uint64_t hash = 14695981039346656037ull;
    if (g->bulletManager) {
        if (const auto& enemy = g->bulletManager->enemyShots) {
            for (int b = 0; b < 5; ++b) {
                d.thresholds[b] = enemy->thresholds[b];
                d.bandCounts[b] = enemy->bandCounts[b];
            }
            d.enemyBullets = static_cast<int>(enemy->bullets.size());
            hash = foldBullets(hash, *enemy);
        }
        if (const auto& own = g->bulletManager->playerShots) {
            d.playerShots = static_cast<int>(own->bullets.size());
            hash = foldBullets(hash, *own);
        }
    }
    d.bulletHash = hash;
    return d;
}

GameScene& GameDriver::startWorstLoad(int pattern, int hp) {
    startGame(999);
    // Installed after the game starts, so it runs before every frame from the next step on,
    // throughout the fight.
    beforeEachFrame([this, pattern, hp](int) {
        if (GameScene* g = game()) fireEveryBand(*g, pattern, hp);
    });
    // Runs the boss's entry until it reaches Fighting, for at most 400 frames.
    runUntil([this] { return game()->enemyManager->boss->state == BossState::Fighting; }, 400);
    return *game();
}

void fireEveryBand(GameScene& game, int pattern, int hp) {
    Boss& boss = *game.enemyManager->boss;
    boss.hp = hp;
    boss.pattern = pattern;
    game.player->stock = 2;
    const Shot& shots = *game.bulletManager->enemyShots;
    // Clears every active flag, then seeds the first entry of each band, at b * bandWidth, with
    // peak 3 and a count equal to the band's threshold. A threshold of 0 or below gives a count of
    // 0.
    risePeakActive.fill(0);
    for (int b = 0; b < bandCount; ++b) {
        risePeak[b * bandWidth] = 3;
        riseCount[b * bandWidth] = shots.thresholds[b] > 0 ? shots.thresholds[b] : 0;
    }
}

}  // namespace driver
