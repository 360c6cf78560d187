/*
 * Loads every picture into a plain graph handle when the Image singleton is first made: the 23
 * body frames from the shared path table, then ten other pictures, then the background movie.
 * pictureFiles gives the same picture paths without loading them. It reads the same constants the
 * constructor loads, so the list and the loads name the same files. The movie is loaded but left
 * out of that list.
 */
#include "app/image.h"

#include <iterator>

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

namespace {

// The pictures besides the body's, in the order the constructor loads them.
constexpr const char* kTitlePath = "dat/image/board/title.png";
constexpr const char* kBoardPath = "dat/image/board/board.png";
constexpr const char* kBossPath = "dat/image/boss/00.png";
constexpr const char* kHpPath = "dat/image/boss/hp.png";
constexpr const char* kHpRingPath = "dat/image/boss/hpRing.png";
constexpr const char* kHpRingBackSpellPath = "dat/image/boss/hpRingBackSpell.png";
constexpr const char* kHitMarkPath = "dat/image/player/hitMark.png";
constexpr const char* kStockPath = "dat/image/board/Stock.png";
constexpr const char* kMagicCircleAPath = "dat/image/board/MagicCircleA.png";
constexpr const char* kMagicCircleBPath = "dat/image/board/MagicCircleB.png";
// Adding a picture to the constructor without adding it here leaves it out of pictureFiles.
// pictureFiles appends these entries in this order, after the body paths.
constexpr const char* kOtherPicturePaths[] = {kTitlePath,        kBoardPath,           kBossPath,    kHpPath,
                                              kHpRingPath,       kHpRingBackSpellPath, kHitMarkPath, kStockPath,
                                              kMagicCircleAPath, kMagicCircleBPath};

}  // namespace

Image::Image() {
    // A picture that fails to load keeps -1, which draws nothing; start-up
    // goes on.
    for (int i = 0; i < kBodyFrames; ++i) body[i] = platform::loadGraph(kPlayerBodyPaths[i]);
    title = platform::loadGraph(kTitlePath);
    board = platform::loadGraph(kBoardPath);
    boss = platform::loadGraph(kBossPath);
    hp = platform::loadGraph(kHpPath);
    hpRing = platform::loadGraph(kHpRingPath);
    hpRingBackSpell = platform::loadGraph(kHpRingBackSpellPath);
    hitMark = platform::loadGraph(kHitMarkPath);
    stock = platform::loadGraph(kStockPath);
    magicCircleA = platform::loadGraph(kMagicCircleAPath);
    magicCircleB = platform::loadGraph(kMagicCircleBPath);
    // The movie's path is written inline rather than in kOtherPicturePaths, which is why
    // pictureFiles never lists it.
    movie = platform::loadGraph("dat/image/background/movie/nc153131.ogv");
}

std::vector<std::string> Image::pictureFiles() {
    // The 23 body paths come first, then the ten others: 33 paths in all, in the order the
    // constructor loads them.
    std::vector<std::string> paths(std::begin(kPlayerBodyPaths), std::end(kPlayerBodyPaths));
    paths.insert(paths.end(), std::begin(kOtherPicturePaths), std::end(kOtherPicturePaths));
    return paths;
}
