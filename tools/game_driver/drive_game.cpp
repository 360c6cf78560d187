// Plays one game headless and prints a digest line per frame.
//   drive_game [--data DIR] [--song N] [--seed S] [--frames F] [--hold-z] [--every K]
// With --hold-z the ship fires for the whole game; the run ends at the result
// panel or after F frames.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/game_scene.h"
#include "game_driver.h"
#include "platform/input.h"

int main(int argc, char** argv) {
    driver::Options options;
    int song = 0;
    int frames = 20000;
    int every = 1;
    bool holdZ = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--data" && hasValue) options.dataDir = argv[++i];
        else if (a == "--song" && hasValue) song = std::atoi(argv[++i]);
        else if (a == "--seed" && hasValue) options.seed = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 0));
        else if (a == "--frames" && hasValue) frames = std::atoi(argv[++i]);
        else if (a == "--every" && hasValue) every = std::max(1, std::atoi(argv[++i]));
        else if (a == "--hold-z") holdZ = true;
        else {
            std::fprintf(stderr, "usage: drive_game [--data DIR] [--song N] [--seed S] [--frames F] [--hold-z] [--every K]\n");
            return 2;
        }
    }
    driver::GameDriver game(options);
    game.startGame(song);
    if (holdZ) game.holdKeys({platform::key::Z});
    for (int f = 0; f < frames; ++f) {
        game.step();
        const driver::FrameDigest d = game.digest();
        if (f % every == 0 || d.gameState != GameState::Playing) std::printf("%s\n", d.line().c_str());
        if (d.gameState != GameState::Playing) break;
    }
    return 0;
}
