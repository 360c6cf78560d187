#include "game/bullet_manager.h"

#include "app/pad.h"
#include "app/sound.h"
#include "game/boss.h"
#include "game/bullet.h"
#include "game/enemy_manager.h"
#include "game/new_out.h"
#include "game/patterns/bullet_pattern.h"
#include "game/player.h"
#include "platform/sound.h"

namespace {

constexpr int shotVolume = 204;
constexpr int volleyPeriod = 3;
constexpr int volleySize = 4;
constexpr float shotAngle = 0.75f;  // straight up
constexpr float shotSpeed = 20.0f;

struct Offset {
    int dx;
    int dy;
};

// From the ship's centre, y downwards: two shots ahead, two beside.
constexpr Offset spreadOffsets[volleySize] = {{-10, -30}, {10, -30}, {-30, -10}, {30, -10}};

// The focused form pulls the spread together: dx by 3, dy by 2, truncating.
constexpr Offset focusedOffset(Offset spread) { return {spread.dx / 3, spread.dy / 2}; }
constexpr Offset focusedOffsets[volleySize] = {focusedOffset(spreadOffsets[0]), focusedOffset(spreadOffsets[1]),
                                               focusedOffset(spreadOffsets[2]), focusedOffset(spreadOffsets[3])};

// The list's own counter paces the volleys, so held Z fires every third
// frame, the first 0 to 2 frames after the press.
void fireVolley(Player& player, Shot& shot, const Offset (&offsets)[volleySize]) {
    if (shot.frame % volleyPeriod != 0) return;
    for (const Offset& offset : offsets) {
        shot.bullets.push_back(makeBullet(player.x + offset.dx, player.y + offset.dy, shotAngle, shotSpeed, 0, 0, 0, -1));
    }
}

// Moves every bullet once and files it in the grid; the dead are erased in
// place (take the iterator erase returns), the survivors keep their order.
// Each survivor new this frame is counted in `newPerBand`.
void moveInGrid(Shot& shot, CellList& grid, int (&newPerBand)[bandCount]) {
    // Ask for the memory of a bullet a few entries ahead while this one
    // moves. `ahead` stays that many entries past `it` (or at the end), so
    // erasing at `it` never touches it.
    constexpr int kLookAhead = 4;
    auto ahead = shot.bullets.begin();
    for (int i = 0; i < kLookAhead && ahead != shot.bullets.end(); ++i) ++ahead;
    for (auto it = shot.bullets.begin(); it != shot.bullets.end();) {
        if (ahead != shot.bullets.end()) {
            __builtin_prefetch(ahead->get());
            __builtin_prefetch(reinterpret_cast<const char*>(ahead->get()) + 64);
            ++ahead;
        }
        if ((*it)->updateInGrid(grid)) {
            countNewBullet(**it, newPerBand);
            ++it;
        } else {
            it = shot.bullets.erase(it);
        }
    }
}

}  // namespace

BulletManager::BulletManager() : playerShots(std::make_shared<Shot>()), enemyShots(std::make_shared<Shot>()) {}

BulletManager::~BulletManager() {
    enemyShots.reset();
    playerShots.reset();
}

bool BulletManager::update(EnemyManager& enemyManager, Player& player, MusicManager& musicManager, NewOut& world) {
    const Pad& pad = Pad::getInstance();
    if (pad.get(PadButton::Z) > 0 && player.respawning == 0) {
        // The shot sound plays on while Z is held; it is started again only
        // once it has finished.
        const int shotSound = Sound::getInstance().shot;
        platform::setSoundVolume(shotSound, shotVolume);
        if (platform::isSoundPlaying(shotSound) == 0) {
            platform::playSound(shotSound, platform::PlayMode::Background, true);
        }
        if (pad.get(PadButton::Shift) > 0) {
            fireFocusedVolley(player, *playerShots);
        } else {
            fireSpreadVolley(player, *playerShots);
        }
    }

    int shotsCounted[bandCount] = {};  // the player's shots carry no drum; nothing reads these
    moveInGrid(*playerShots, world.bossGrid, shotsCounted);
    ++playerShots->frame;

    Boss& boss = *enemyManager.boss;
    if (boss.state == BossState::Fighting) {
        // The pattern reads the rise counts of the previous analysed frame;
        // its new bullets move once here, so they are 1 update old when the
        // thresholds count them.
        patternAt(boss.pattern)(enemyManager, player, *enemyShots, musicManager);
        int newEnemyBullets[bandCount] = {};
        moveInGrid(*enemyShots, world.playerGrid, newEnemyBullets);
        enemyShots->adaptBands(enemyManager, newEnemyBullets);
        ++enemyShots->frame;
    }

    // The boss's HP is gone: its bullets vanish with their list, and the
    // thresholds start over. An empty list is kept with its thresholds and
    // frame counter.
    if (boss.hp < 1 && !enemyShots->bullets.empty()) enemyShots = std::make_shared<Shot>();
    return true;
}

void BulletManager::draw() {
    playerShots->draw();
    enemyShots->draw();
}

void fireSpreadVolley(Player& player, Shot& shot) { fireVolley(player, shot, spreadOffsets); }

void fireFocusedVolley(Player& player, Shot& shot) { fireVolley(player, shot, focusedOffsets); }
