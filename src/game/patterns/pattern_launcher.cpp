#include "game/patterns/bullet_pattern.h"

void patternLauncher(EnemyManager&, Player&, Shot&, MusicManager&) {}
