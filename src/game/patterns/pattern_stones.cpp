#include "game/patterns/bullet_pattern.h"

void patternStones(EnemyManager&, Player&, Shot&, MusicManager&) {}
