#include "game/game_scene.h"

#include "app/pad.h"
#include "game/background_manager.h"
#include "game/board.h"
#include "game/boss.h"
#include "game/bullet_manager.h"
#include "game/enemy_manager.h"
#include "game/music_manager.h"
#include "game/new_out.h"
#include "game/player.h"
#include "game/result.h"
#include "music/music.h"

namespace {
constexpr int kLastPhaseDone = 10;
constexpr int kResultDelay = 30;  // frames after the last life is lost
}  // namespace

GameScene::GameScene(IOnSceneChangedListener* listener, const Parameter& parameter) : AbstractScene(listener) {
    player = std::make_shared<Player>();
    board = std::make_shared<Board>();
    enemyManager = std::make_shared<EnemyManager>();
    enemyManager->boss = std::make_shared<Boss>(Boss::kStartX, Boss::kStartY);  // above the top edge; it glides in
    bulletManager = std::make_shared<BulletManager>();
    newOut = std::make_shared<NewOut>();
    musicManager = std::make_shared<MusicManager>(parameter);
    backGroundManager = std::make_shared<BackGroundManager>();
    result = std::make_shared<Result>();
}

GameScene::~GameScene() {
    // Every actor is linked into a ring of the collision world's grids and
    // unlinks itself when destroyed, so all of them go before the world.
    result.reset();
    backGroundManager.reset();
    musicManager.reset();
    bulletManager.reset();
    enemyManager.reset();
    board.reset();
    player.reset();
    newOut.reset();
}

void GameScene::update() {
    switch (state) {
        case GameState::Playing:
            updatePlaying();
            break;
        case GameState::ShowingResult:
            // Z must be pressed anew: holding it down from the fight does
            // not leave the panel.
            if (Pad::getInstance().get(PadButton::Z) == 1) state = GameState::Leaving;
            result->counter += 1;
            break;
        case GameState::Leaving:
            leave();  // destroys this scene: nothing may follow
            return;
        default:
            break;
    }
}

void GameScene::updatePlaying() {
    player->update();
    player->updateCell(newOut->playerGrid);

    Boss& boss = *enemyManager->boss;
    boss.update();
    boss.updateCell(newOut->bossGrid);

    // The pattern reads the rise counts of the previous analysis, which
    // runs below.
    bulletManager->update(*enemyManager, *player, *musicManager, *newOut);

    // The ship takes at most one hit per frame, after the bullets moved.
    if (Mover* hit = player->findHit(newOut->playerGrid)) NewOut::onPlayerHit(*bulletManager, *player, hit);

    // Every shot touching the boss is handled in this frame. A hit whose
    // shot could not be removed would be found again forever, so the loop
    // also stops when the handler removed nothing.
    while (Mover* hit = boss.findHit(newOut->bossGrid)) {
        if (!NewOut::onBossHit(*bulletManager, *enemyManager, hit)) break;
    }

    musicManager->update(*enemyManager);
    board->update();

    if (player->stock == -1 && player->framesSinceHit > kResultDelay) state = GameState::ShowingResult;
    if (boss.phase == kLastPhaseDone) state = GameState::ShowingResult;
}

void GameScene::leave() {
    Music::getInstance().release();  // stops the song and frees its samples
    listener->onSceneChanged(SceneId::Title, Parameter(), true);
}

void GameScene::draw() {
    switch (state) {
        case GameState::Playing:
            backGroundManager->draw();
            player->draw();
            enemyManager->draw();
            bulletManager->draw();
            musicManager->draw();
            board->drawStock(*player);
            break;
        case GameState::ShowingResult:
            backGroundManager->draw();
            player->draw();
            enemyManager->draw();
            result->drawPanel(*enemyManager, *player);
            break;
        default:
            break;  // leaving: the cleared screen only
    }
}
