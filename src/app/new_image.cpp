/*
 * Builds each of NewImage's pictures as an ImageElementEx, which loads a graph handle and scans
 * the opaque runs. The body frames reuse Image's path table, so both tables index the same frames.
 */
#include "app/new_image.h"

NewImage::NewImage() {
    for (int i = 0; i < Image::kBodyFrames; ++i) body[i] = std::make_shared<ImageElementEx>(kPlayerBodyPaths[i]);
    title = std::make_shared<ImageElementEx>("dat/image/board/title.png");
    hpRing = std::make_shared<ImageElementEx>("dat/image/boss/hpRing.png");
    hpRingBackSpell = std::make_shared<ImageElementEx>("dat/image/boss/hpRingBackSpell.png");
    hitMark = std::make_shared<ImageElementEx>("dat/image/player/hitMark.png");
    stock = std::make_shared<ImageElementEx>("dat/image/board/Stock.png");
    magicCircle[0] = std::make_shared<ImageElementEx>("dat/image/board/MagicCircleA.png");
    magicCircle[1] = std::make_shared<ImageElementEx>("dat/image/board/MagicCircleB.png");
    // ImageElement copies this template's width and height into a Size of its own, so the template
    // itself is dropped after the call.
    boss = std::make_shared<ImageElementEx>("dat/image/boss/00.png", std::make_shared<Size>(300, 300));
    movie = std::make_shared<ImageElementEx>("dat/image/background/movie/nc153131.ogv");
}
