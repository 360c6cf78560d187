// The boss's bullet patterns. Once per fighting frame the bullet manager calls
// the pattern the boss's phase has chosen; in every band whose threshold is met
// by a rise count of the song's spectrum the pattern fires one volley, in that
// band's colour and with that band's drum.
#pragma once

#include <array>

class EnemyManager;
class Player;
class Shot;
class MusicManager;

// A pattern appends new bullets at the back of the boss's list (and some
// change or remove their own bullets there); it reads the boss, the ship's
// position, the list's thresholds and the rise counts.
using BulletPattern = void (*)(EnemyManager& enemyManager, Player& player, Shot& enemyShots,
                               MusicManager& musicManager);

// Slots of the pattern table, as Boss::pattern numbers them.
constexpr int patternCount = 10;

void patternRing(EnemyManager&, Player&, Shot&, MusicManager&);      // 0
void patternFan(EnemyManager&, Player&, Shot&, MusicManager&);       // 1
void patternSpread(EnemyManager&, Player&, Shot&, MusicManager&);    // 2
void patternScatter(EnemyManager&, Player&, Shot&, MusicManager&);   // 3
void patternLauncher(EnemyManager&, Player&, Shot&, MusicManager&);  // 4
void patternBurst(EnemyManager&, Player&, Shot&, MusicManager&);     // 5
void patternStones(EnemyManager&, Player&, Shot&, MusicManager&);    // 6
void patternNone(EnemyManager&, Player&, Shot&, MusicManager&);      // 7 and 8: fires nothing
void patternTriple(EnemyManager&, Player&, Shot&, MusicManager&);    // 9

extern const std::array<BulletPattern, patternCount> patternTable;

// The pattern of slot `index`; an index outside the table gives the pattern
// that fires nothing, so a stray Boss::pattern can never read past the table.
BulletPattern patternAt(int index);

// Target number of new bullets per band and 30 fighting frames for each slot
// (the band thresholds steer towards it). An index outside the table, or a
// band outside 0..4, gives 1, the target of the pattern that fires nothing.
int patternBandTarget(int pattern, int band);

// The direction in turns from the boss to the ship, -0.5..0.5; 0.25 with the
// ship straight below.
float aimAngle(EnemyManager& enemyManager, Player& player);

// The trigger rule every pattern shares: band b fires when its threshold is
// above 0 and some entry of the band has a rise count equal to it. 0 (unset)
// and -1 (being measured) never fire. A band outside 0..4 never fires.
bool bandFires(int threshold, int band);
// The same for the band's threshold in the boss's list.
bool bandFires(const Shot& enemyShots, int band);
