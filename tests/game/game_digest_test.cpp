// Whole games replayed against recorded digests: a change that is meant to
// make the game faster must leave every frame of every game as it was. Each
// entry of game_digests.txt holds a game's name, a hash of every frame's
// digest line and the game's last digest line.
//
// A game missing from the file fails and prints its entry, so a new game is
// recorded by copying the printed line into the file.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "game_test_support.h"
#include "music/rise_tables.h"
#include "platform/input.h"

namespace {

using namespace gametest;
namespace key = platform::key;

struct Recorded {
    std::string hash;
    std::string last;
};

std::map<std::string, Recorded> readRecorded() {
    std::map<std::string, Recorded> recorded;
    std::ifstream in(std::string(GAME_DIGEST_DIR) + "/game_digests.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const std::size_t nameEnd = line.find(' ');
        const std::size_t hashEnd = line.find(' ', nameEnd + 1);
        if (nameEnd == std::string::npos || hashEnd == std::string::npos) continue;
        recorded[line.substr(0, nameEnd)] = {line.substr(nameEnd + 1, hashEnd - nameEnd - 1), line.substr(hashEnd + 1)};
    }
    return recorded;
}

// Folds every frame's line, so one differing frame anywhere changes it.
class DigestLog {
public:
    void add(const std::string& line) {
        for (const char c : line) hash_ = (hash_ ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        hash_ = (hash_ ^ '\n') * 1099511628211ull;
        last_ = line;
        ++frames_;
    }
    std::string hash() const {
        char text[24];
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash_));
        return text;
    }
    const std::string& last() const { return last_; }
    int frames() const { return frames_; }

private:
    uint64_t hash_ = 14695981039346656037ull;
    std::string last_;
    int frames_ = 0;
};

void expectRecorded(const std::string& name, const DigestLog& log) {
    const auto recorded = readRecorded();
    const auto entry = recorded.find(name);
    if (entry == recorded.end()) {
        std::printf("%s %s %s\n", name.c_str(), log.hash().c_str(), log.last().c_str());
        FAIL() << "no recorded digest for " << name;
    }
    EXPECT_EQ(entry->second.last, log.last()) << name << " after " << log.frames() << " frames";
    EXPECT_EQ(entry->second.hash, log.hash()) << name << ": some frame differs";
}

// The keys of a ship that weaves about the field while firing: a new
// direction every 37 frames, focused now and then.
std::vector<int> weavingKeys(int frame) {
    static const std::vector<std::vector<int>> moves = {
        {key::Z, key::Left},  {key::Z, key::Left, key::Up},    {key::Z},
        {key::Z, key::Right}, {key::Z, key::Right, key::Down}, {key::Z, key::LeftShift, key::Left},
        {key::Z, key::Up},    {key::Z, key::LeftShift, key::Right}, {key::Z, key::Down},
    };
    return moves[static_cast<std::size_t>(frame / 37) % moves.size()];
}

constexpr int kFrameLimit = 3600;

// A demo song to its end: Z held still (the ship dies where it stands), or
// the weaving script with lives kept up so the fight runs through its
// phases.
DigestLog playSong(int song, uint32_t seed, bool weaving) {
    driver::GameDriver d(options(seed));
    d.startGame(song);
    d.holdKeys({key::Z});
    d.beforeEachFrame([&d, weaving](int frame) {
        if (!weaving) return;
        d.holdKeys(weavingKeys(frame));
        if (d.game()) d.game()->player->stock = 2;
    });
    DigestLog log;
    for (int f = 0; f < kFrameLimit; ++f) {
        d.step();
        const driver::FrameDigest digest = d.digest();
        log.add(digest.line());
        if (digest.gameState != GameState::Playing) break;
    }
    return log;
}

struct SongGame {
    int song;
    uint32_t seed;
    bool weaving;
};

class GameDigestSongs : public ::testing::TestWithParam<SongGame> {};

TEST_P(GameDigestSongs, EveryFrameAsRecorded) {
    const SongGame game = GetParam();
    const DigestLog log = playSong(game.song, game.seed, game.weaving);
    expectRecorded("song" + std::to_string(game.song) + "-seed" + std::to_string(game.seed) +
                       (game.weaving ? "-weaving" : "-still"),
                   log);
}

std::vector<SongGame> songGames() {
    std::vector<SongGame> games;
    for (int song = 0; song < 3; ++song)
        for (const uint32_t seed : {1u, 7u, 2024u})
            for (const bool weaving : {false, true}) games.push_back({song, seed, weaving});
    return games;
}

INSTANTIATE_TEST_SUITE_P(DemoSongs, GameDigestSongs, ::testing::ValuesIn(songGames()),
                         [](const ::testing::TestParamInfo<SongGame>& info) {
                             return "song" + std::to_string(info.param.song) + "seed" + std::to_string(info.param.seed) +
                                    (info.param.weaving ? "weaving" : "still");
                         });

// One pattern under the heaviest load the song can give: every band fires
// on every fighting frame, the ship weaves and never runs out of lives, the
// boss never falls. Thousands of bullets live at once, so the lists, rings
// and thresholds are tried far beyond what a demo song reaches.
DigestLog playWorstLoad(int pattern, int frames) {
    driver::GameDriver d(options(5));
    d.startGame(kNoSong);
    const auto allBandsFire = [&d, pattern](int frame) {
        GameScene* g = d.game();
        if (!g) return;
        boss(*g).hp = 1800;
        boss(*g).pattern = pattern;
        g->player->stock = 2;
        d.holdKeys(weavingKeys(frame));
        const Shot& shots = enemyShots(*g);
        risePeakActive.fill(0);
        for (int b = 0; b < bandCount; ++b) {
            risePeak[b * bandWidth] = 3;
            riseCount[b * bandWidth] = shots.thresholds[b] > 0 ? shots.thresholds[b] : 0;
        }
    };
    d.beforeEachFrame(allBandsFire);
    untilBossFights(d);
    GameScene& g = *d.game();
    DigestLog log;
    // Updates alone: drawing this many bullets would only slow the test.
    for (int f = 0; f < frames; ++f) {
        allBandsFire(f);
        g.update();
        log.add(d.digest().line());
    }
    return log;
}

class GameDigestWorstLoad : public ::testing::TestWithParam<int> {};

TEST_P(GameDigestWorstLoad, EveryFrameAsRecorded) {
    const int pattern = GetParam();
    expectRecorded("worst-load-pattern" + std::to_string(pattern), playWorstLoad(pattern, 900));
}

INSTANTIATE_TEST_SUITE_P(Patterns, GameDigestWorstLoad, ::testing::Range(0, 7));

}  // namespace
