#include "game/patterns/bullet_pattern.h"

void patternTriple(EnemyManager&, Player&, Shot&, MusicManager&) {}
