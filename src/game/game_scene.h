// The scene in which one game is played: the boss against the ship while the
// chosen song plays. It owns every object of the game, runs their steps in a
// fixed order, shows the result panel when the game ends and goes back to the
// title when the player confirms.
#pragma once

#include <memory>

#include "app/parameter.h"
#include "app/scene.h"

class BackGroundManager;
class Board;
class BulletManager;
class EnemyManager;
class MusicManager;
class NewOut;
class Player;
class Result;

struct GameState {
    enum : int {
        Playing = 0,
        ShowingResult = 1,  // everything stands still under the result panel
        Leaving = 2,        // the next update returns to the title
    };
};

class GameScene : public AbstractScene {
public:
    GameScene(IOnSceneChangedListener* listener, const Parameter& parameter);
    ~GameScene() override;

    GameScene(const GameScene&) = delete;
    GameScene& operator=(const GameScene&) = delete;

    void update() override;
    void draw() override;

    int state = GameState::Playing;
    std::shared_ptr<Player> player;
    std::shared_ptr<Board> board;
    std::shared_ptr<EnemyManager> enemyManager;
    std::shared_ptr<BulletManager> bulletManager;
    std::shared_ptr<NewOut> newOut;
    std::shared_ptr<MusicManager> musicManager;
    std::shared_ptr<BackGroundManager> backGroundManager;
    std::shared_ptr<Result> result;

private:
    void updatePlaying();
    void leave();
};
