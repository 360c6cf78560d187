#include "game/new_out.h"

#include <list>
#include <memory>

#include "app/sound.h"
#include "game/bullet.h"
#include "game/bullet_manager.h"
#include "game/enemy_manager.h"
#include "game/player.h"
#include "game/shot.h"
#include "platform/sound.h"

namespace {

constexpr int kBossHitDamage = 2;
constexpr int kHitSoundVolume = 153;
constexpr int kHitSound = 5;

// The entry whose Mover part is the one the search found. The oldest match
// wins, so walk from the front. The found Mover is compared, never cast: a
// Mover that is no bullet of this list simply matches nothing.
BulletList::iterator findEntry(BulletList& bullets, const Mover* hit) {
    for (auto it = bullets.begin(); it != bullets.end(); ++it) {
        const Mover* mover = it->get();
        if (mover == hit) return it;
    }
    return bullets.end();
}

}  // namespace

bool NewOut::onPlayerHit(BulletManager& bullets, Player& player, Mover* hit) {
    if (!bullets.enemyShots || !hit) return false;
    BulletList& list = bullets.enemyShots->bullets;
    const auto entry = findEntry(list, hit);
    if (entry == list.end()) return false;
    if (player.invincibleTimer == 0) {
        player.stock = player.stock - 1;
        player.respawning = 1;
        player.framesSinceHit = 0;
    }
    // Releasing the entry destroys the bullet, which leaves the ship's grid.
    list.erase(entry);
    return true;
}

bool NewOut::onBossHit(BulletManager& bullets, EnemyManager& enemies, Mover* hit) {
    if (!bullets.playerShots || !hit) return false;
    BulletList& list = bullets.playerShots->bullets;
    const auto entry = findEntry(list, hit);
    if (entry == list.end()) return false;
    // No check of the boss's state: a shot during its entry takes HP below 0,
    // and the fight still starts with full HP.
    if (enemies.boss) enemies.boss->hp = enemies.boss->hp - kBossHitDamage;
    list.erase(entry);

    // Every hit restarts the sound from its start.
    const int sound = Sound::getInstance().effect[kHitSound];
    platform::setSoundVolume(sound, kHitSoundVolume);
    if (platform::isSoundPlaying(sound) == 1) platform::stopSound(sound);
    if (platform::isSoundPlaying(sound) == 0) platform::playSound(sound, platform::PlayMode::Background, true);
    return true;
}
