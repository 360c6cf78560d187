#include "game/patterns/bullet_pattern.h"

void patternSpread(EnemyManager&, Player&, Shot&, MusicManager&) {}
