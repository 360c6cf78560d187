#include "game/patterns/bullet_pattern.h"

void patternFan(EnemyManager&, Player&, Shot&, MusicManager&) {}
