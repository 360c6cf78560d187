// Runs the whole game without a window on screen or an audio device: the real
// Looper and scenes, one frame per step, with the keys of each frame given by
// a script, a fixed random seed and a clock that moves only as the frame
// pacing sleeps. Sounds, the song among them, play on that clock, so the
// song's position follows the frames. One song, seed and script always give
// the same game.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class GameScene;
class Looper;

namespace driver {

// What one frame left of the game, for comparing runs and reading results.
struct FrameDigest {
    int frame = 0;
    int scene = -1;      // SceneId of the running scene; -1 when none
    int gameState = -1;  // GameState while a game runs, else -1
    float shipX = 0, shipY = 0;
    int stock = 0, respawning = 0, invincibleTimer = 0;
    float bossX = 0, bossY = 0;
    int bossState = 0, phase = 0, pattern = 0, hp = 0;
    int thresholds[5] = {};
    int bandCounts[5] = {};
    int playerShots = 0, enemyBullets = 0;
    // Every bullet of both lists: position, direction, speed, kind, colour,
    // tag and age, folded in list order.
    uint64_t bulletHash = 0;

    // One line of text with every field.
    std::string line() const;
};

struct Options {
    uint32_t seed = 1;
    // The folder holding dat/ and PlayList/; the driver works from there.
    // Empty: the current folder.
    std::string dataDir;
};

// Makes every band fire on the frame about to run, with the boss held on
// `pattern` at `hp` and the ship kept in lives: one entry of each band rises
// for exactly its threshold, and a band being measured finds its runs over
// and seeds 3. The worst load the patterns can make, for benchmarks and
// drawing tests.
void fireEveryBand(GameScene& game, int pattern, int hp = 1800);

class GameDriver {
public:
    explicit GameDriver(const Options& options = {});
    ~GameDriver();
    GameDriver(const GameDriver&) = delete;
    GameDriver& operator=(const GameDriver&) = delete;

    // Leaves whatever runs and starts a game of play-list entry musicNum, as
    // the song list does (-1 or an entry that cannot be decoded: no song).
    void startGame(int musicNum);

    // Keys (platform::key codes) held from the next frame on.
    void holdKeys(std::vector<int> keys);
    // Called before every frame with the frame's number; a test writes the
    // rise tables here to run the fight without a song.
    void beforeEachFrame(std::function<void(int frame)> hook);

    // One pass of the main loop: messages, clear, the Looper's frame, present.
    void step();
    // Steps until `done` holds after a frame or `limit` frames have run.
    // Returns the number of frames run.
    int runUntil(const std::function<bool()>& done, int limit);

    // The running game scene, or null when another scene runs.
    // Starts a game with no song whose every frame fires every band
    // (fireEveryBand with `pattern` and `hp`), and plays the boss's entry:
    // the fight under its worst load, for benchmarks and drawing tests.
    GameScene& startWorstLoad(int pattern, int hp = 1800);

    GameScene* game() const;
    int runningScene() const;
    FrameDigest digest() const;
    int frame() const { return frameNumber; }
    Looper& looper() { return *loop; }

private:
    std::unique_ptr<Looper> loop;
    std::function<void(int)> hook;
    std::shared_ptr<int> clock;
    std::string previousDir;
    int frameNumber = 0;
};

}  // namespace driver
