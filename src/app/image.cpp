#include "app/image.h"

#include "platform/graphics.h"

const char* const kPlayerBodyPaths[Image::kBodyFrames] = {
    "dat/image/player/body/seishi1.png",   "dat/image/player/body/seishi2.png",
    "dat/image/player/body/seishi3.png",   "dat/image/player/body/hidari2-1.png",
    "dat/image/player/body/hidari2-2.png", "dat/image/player/body/hidari2-3.png",
    "dat/image/player/body/migi2-1.png",   "dat/image/player/body/migi2-2.png",
    "dat/image/player/body/migi2-3.png",   "dat/image/player/body/shita2-1.png",
    "dat/image/player/body/shita2-2.png",  "dat/image/player/body/shita2-3.png",
    "dat/image/player/body/ue2-1.png",     "dat/image/player/body/ue2-2.png",
    "dat/image/player/body/ue2-3.png",     "dat/image/player/body/hidari1-1.png",
    "dat/image/player/body/hidari1-2.png", "dat/image/player/body/hidari1-3.png",
    "dat/image/player/body/migi1-1.png",   "dat/image/player/body/migi1-2.png",
    "dat/image/player/body/migi1-3.png",   "dat/image/player/body/shita1.png",
    "dat/image/player/body/ue1.png",
};

Image::Image() {
    // A picture that fails to load keeps -1, which draws nothing; start-up
    // goes on.
    for (int i = 0; i < kBodyFrames; ++i) body[i] = platform::loadGraph(kPlayerBodyPaths[i]);
    title = platform::loadGraph("dat/image/board/title.png");
    board = platform::loadGraph("dat/image/board/board.png");
    boss = platform::loadGraph("dat/image/boss/00.png");
    hp = platform::loadGraph("dat/image/boss/hp.png");
    hpRing = platform::loadGraph("dat/image/boss/hpRing.png");
    hpRingBackSpell = platform::loadGraph("dat/image/boss/hpRingBackSpell.png");
    hitMark = platform::loadGraph("dat/image/player/hitMark.png");
    stock = platform::loadGraph("dat/image/board/Stock.png");
    magicCircleA = platform::loadGraph("dat/image/board/MagicCircleA.png");
    magicCircleB = platform::loadGraph("dat/image/board/MagicCircleB.png");
    movie = platform::loadGraph("dat/image/background/movie/nc153131.ogv");
}
