#include "main/game_setup.h"

#include <memory>
#include <string>
#include <vector>

#include "app/font.h"
#include "app/image.h"
#include "app/looper.h"
#include "app/new_image.h"
#include "app/new_image_bullet.h"
#include "app/sound.h"
#include "game/game_scene.h"
#include "game/music_select_scene.h"
#include "game/title_scene.h"
#include "music/music.h"
#include "platform/graphics.h"

namespace {

void loadResources() {
    // Every picture file is decoded on a few threads meanwhile; the tables'
    // own loads below take those decodes, in their usual order.
    std::vector<std::string> pictures = Image::pictureFiles();
    for (std::string& path : NewImageBullet::pictureFiles()) pictures.push_back(std::move(path));
    platform::prepareSharedPictures(pictures);
    // The order is the order the tables depend on one another; the play
    // list is scanned between the pictures and the sounds.
    Image::getInstance();
    Music::getInstance();
    Sound::getInstance();
    Font::getInstance();
    NewImage::getInstance();
    NewImageBullet::getInstance();
}

std::shared_ptr<AbstractScene> makeScene(int sceneId, IOnSceneChangedListener* listener, const Parameter& parameter) {
    switch (sceneId) {
        case SceneId::Title:
            return std::make_shared<TitleScene>(listener);
        case SceneId::Game:
            return std::make_shared<GameScene>(listener, parameter);
        case SceneId::MusicSelect:
            return std::make_shared<MusicSelectScene>(listener);
        default:
            return nullptr;
    }
}

}  // namespace

void registerGameWithLooper() { setLooperSetup(LooperSetup{loadResources, makeScene}); }
