#include "game/patterns/bullet_pattern.h"

void patternBurst(EnemyManager&, Player&, Shot&, MusicManager&) {}
