#include "game/patterns/bullet_pattern.h"

void patternRing(EnemyManager&, Player&, Shot&, MusicManager&) {}
