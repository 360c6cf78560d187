// The five band thresholds of the boss's list: seeded from the length of the
// rising runs the band's entries show, then steered every 30 fighting frames
// towards the current pattern's target of new bullets per band.
#include <algorithm>

#include "game/boss.h"
#include "game/bullet.h"
#include "game/enemy_manager.h"
#include "game/patterns/bullet_pattern.h"
#include "game/shot.h"
#include "music/rise_tables.h"

namespace {

// Fighting frames between two adaptations.
constexpr int adaptPeriod = 30;
// The jump of a band that made far more than its target.
constexpr int overflowStep = 5;
constexpr int overflowFactor = 3;

// Waits (-1) while any entry of the band is still following its run;
// otherwise takes the longest run the band's entries were in when it was
// last armed and arms the whole band again. A band of flat entries gets 0,
// which stays unset and is tried again on the next frame.
int seedThreshold(int band) {
    const int first = band * bandWidth;
    const int last = first + bandWidth;
    for (int j = first; j < last; ++j) {
        if (risePeakActive[j]) return -1;
    }
    int peak = 0;
    for (int j = first; j < last; ++j) peak = std::max(peak, static_cast<int>(risePeak[j]));
    std::fill(risePeakArm.begin() + first, risePeakArm.begin() + last, uint8_t{1});
    return peak;
}

}  // namespace

int bandTarget(EnemyManager& enemyManager, int band) {
    const int pattern = enemyManager.boss ? enemyManager.boss->pattern : -1;
    return patternBandTarget(pattern, band);
}

void countNewBullet(const Bullet& bullet, int (&newPerBand)[bandCount]) {
    if (bullet.age == 1 && bullet.sound >= 0 && bullet.sound < bandCount) ++newPerBand[bullet.sound];
}

void Shot::adaptBands(MusicManager&, EnemyManager& enemyManager) {
    int newPerBand[bandCount] = {};
    for (const auto& bullet : bullets) countNewBullet(*bullet, newPerBand);
    adaptBands(enemyManager, newPerBand);
}

void Shot::adaptBands(EnemyManager& enemyManager, const int (&newPerBand)[bandCount]) {
    int target[bandCount];
    for (int b = 0; b < bandCount; ++b) target[b] = bandTarget(enemyManager, b);

    for (int b = 0; b < bandCount; ++b) {
        if (thresholds[b] == 0 || thresholds[b] == -1) thresholds[b] = seedThreshold(b);
    }

    for (int b = 0; b < bandCount; ++b) bandCounts[b] += newPerBand[b];

    // Only armed bands adapt; the counts of an unset or waiting band run on.
    // An armed 1 that goes down becomes 0, unset, and is seeded anew.
    if (frame % adaptPeriod == 0) {
        for (int b = 0; b < bandCount; ++b) {
            if (thresholds[b] <= 0) continue;
            thresholds[b] += bandCounts[b] < target[b] ? -1 : 1;
            bandCounts[b] = 0;
        }
    }

    // A band far over its target rises at once, in any frame.
    for (int b = 0; b < bandCount; ++b) {
        if (thresholds[b] > 0 && bandCounts[b] > overflowFactor * target[b]) {
            bandCounts[b] = 0;
            thresholds[b] += overflowStep;
        }
    }
}
