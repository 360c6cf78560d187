#include "game/background_manager.h"

#include "app/image.h"
#include "platform/graphics.h"

BackGroundManager::BackGroundManager() {
    // Every new game starts the movie again from the same graph.
    platform::playMovie(Image::getInstance().movie, true);
}

void BackGroundManager::draw() { platform::drawGraph(0, 0, Image::getInstance().movie, true); }
