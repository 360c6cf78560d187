// The plain graph handles of every picture, loaded once at start-up.
#pragma once

#include <string>
#include <vector>

#include "app/singleton.h"

class Image : public Singleton<Image> {
    friend class Singleton<Image>;

public:
    static constexpr int kBodyFrames = 23;

    int body[kBodyFrames] = {};
    int title = -1;
    int board = -1;
    int boss = -1;
    int hp = -1;
    int hpRing = -1;
    int hpRingBackSpell = -1;
    int hitMark = -1;
    int stock = -1;
    int magicCircleA = -1;
    int magicCircleB = -1;
    int movie = -1;  // the background movie, a movie graph

    // The picture files the table loads (not the movie), without loading them.
    static std::vector<std::string> pictureFiles();

protected:
    Image();
    ~Image() override = default;
};

// The player's body pictures, in the order of Image::body and NewImage::body.
extern const char* const kPlayerBodyPaths[Image::kBodyFrames];
