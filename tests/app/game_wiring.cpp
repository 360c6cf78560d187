// The app tests drive the real Looper, so they wire the game's scenes and
// tables into it as the program does at start.
#include "main/game_setup.h"

namespace {
const bool wired = (registerGameWithLooper(), true);
}  // namespace
