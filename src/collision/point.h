// Integer positions and boxes of actors on the 1280 x 960 play surface.
#pragma once

// An actor's position truncated toward zero from its float position; y grows
// downwards.
struct Point {
    int x = 0;
    int y = 0;
};

// An integer rectangle: left, top, width and height in pixels.
struct Rect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};
