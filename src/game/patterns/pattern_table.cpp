// The pattern table, the band targets of each slot and the trigger rule.
#include "game/patterns/bullet_pattern.h"

#include <cstddef>

#include "game/enemy_manager.h"
#include "game/patterns/pattern_support.h"
#include "game/player.h"
#include "game/shot.h"
#include "music/rise_tables.h"

void patternNone(EnemyManager&, Player&, Shot&, MusicManager&) {}

const std::array<BulletPattern, patternCount> patternTable = {
    patternRing,     // 0
    patternFan,      // 1
    patternSpread,   // 2
    patternScatter,  // 3
    patternLauncher, // 4
    patternBurst,    // 5
    patternStones,   // 6
    patternNone,     // 7
    patternNone,     // 8
    patternTriple,   // 9
};

BulletPattern patternAt(int index) {
    if (index < 0 || index >= patternCount) return patternNone;
    return patternTable[static_cast<std::size_t>(index)];
}

namespace {

// New bullets per band and 30 fighting frames that each slot aims for: one
// volley's worth, except the ring's lowest band, whose 3 is less than one
// ring: every ring of that band overflows its count at once and lifts its
// threshold by 5, which keeps the low band sparse.
constexpr int bandTargets[patternCount][bandCount] = {
    {3, 31, 31, 31, 31},  // ring
    {7, 7, 7, 7, 7},      // fan
    {32, 16, 8, 4, 3},    // spread
    {5, 5, 5, 5, 5},      // scatter
    {1, 1, 1, 1, 1},      // launcher
    {1, 1, 1, 1, 1},      // burst
    {1, 1, 1, 1, 1},      // stones
    {1, 1, 1, 1, 1},      // none
    {1, 1, 1, 1, 1},      // none
    {3, 3, 3, 3, 3},      // triple
};

}  // namespace

int patternBandTarget(int pattern, int band) {
    if (pattern < 0 || pattern >= patternCount || band < 0 || band >= bandCount) return 1;
    return bandTargets[pattern][band];
}

bool bandFires(int threshold, int band) {
    if (threshold <= 0 || band < 0 || band >= bandCount) return false;
    // Only equality fires: one rising run meets the threshold in exactly one
    // frame. The first matching entry settles it.
    const int first = band * bandWidth;
    for (int j = first; j < first + bandWidth; ++j) {
        if (riseCount[static_cast<std::size_t>(j)] == threshold) return true;
    }
    return false;
}

bool bandFires(const Shot& enemyShots, int band) {
    if (band < 0 || band >= bandCount) return false;
    return bandFires(enemyShots.thresholds[band], band);
}

float aimAngle(EnemyManager& enemyManager, Player& player) {
    const Boss& boss = *enemyManager.boss;
    return patterns::turnsTowards(boss.getX(), boss.getY(), player.getX(), player.getY());
}
