/*
 * Loads the chosen song when constructed; then, on each frame the boss fights, it starts playback
 * once and steps the wave analysis that draw renders.
 */
#include "game/music_manager.h"

#include "game/boss.h"
#include "game/enemy_manager.h"
#include "music/music.h"
#include "platform/sound.h"

MusicManager::MusicManager(Parameter parameter) {
    musicNum = parameter.get("MusicNum");
    // The whole song is decoded before the game's first frame.
    Music::getInstance().load(musicNum);
    soundWave = std::make_shared<SoundWave>();
}

MusicManager::~MusicManager() = default;

bool MusicManager::update(EnemyManager& enemyManager) {
    const bool fighting = enemyManager.boss && enemyManager.boss->state == BossState::Fighting;
    if (!fighting) return true;
    // `started` is raised on the first fighting frame only, so the looping song is never started
    // twice.
    if (started == 0) {
        platform::playSound(Music::getInstance().soundHandle, platform::PlayMode::Loop);
        ++started;
    }
    soundWave->update();
    return true;
}

void MusicManager::draw() { soundWave->draw(); }
