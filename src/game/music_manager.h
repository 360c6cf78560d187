// The song of one game: loaded when the game is made, started looping on the
// boss's first fighting frame, analysed on every frame in which it fights.
#pragma once

#include <memory>

#include "app/parameter.h"
#include "app/task.h"
#include "music/sound_wave.h"

class EnemyManager;

class MusicManager : public Task {
public:
    // Loads the song under "MusicNum" and arms the analysis.
    explicit MusicManager(Parameter parameter);
    ~MusicManager() override;

    // The game calls update(EnemyManager&) instead.
    bool update() override { return true; }
    // Starts the song once and analyses it while the boss fights. Always true.
    bool update(EnemyManager& enemyManager);
    void draw() override;

    int started = 0;
    int musicNum = -1;
    std::shared_ptr<SoundWave> soundWave;
};
