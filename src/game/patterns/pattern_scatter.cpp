#include "game/patterns/bullet_pattern.h"

void patternScatter(EnemyManager&, Player&, Shot&, MusicManager&) {}
