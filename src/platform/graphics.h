// Graphs (drawable pictures and movies), drawing operations, blend modes, the
// drawing area, and pictures held in memory for pixel access.
//
// Every operation refuses -1, a released handle or a handle of another kind
// quietly: it draws nothing and returns -1.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

using Colour = uint32_t;  // 0x00RRGGBB

Colour makeColour(int red, int green, int blue);

enum BlendMode : int {
    BlendNone = 0,
    BlendAlpha = 1,
    BlendAdd = 2,
};

// Loads a PNG (or an .ogv movie, which gives a movie graph) by path through
// the file layer. Returns a graph handle or -1.
int loadGraph(const char* path);
// Starts reading and decoding the named pictures on a few threads, so that
// loads of the same paths before the next present find them decoded (a load
// waits for its own file's decode if that is still going). Only speeds those
// loads up: a file that is missing or no picture is left out, and its own
// load then fails as it would have. Movies are skipped.
void prepareSharedPictures(const std::vector<std::string>& paths);
// Loads a strip of `total` equal frames (`across` x `down`, each w x h) from
// one picture into handles[0..total-1], left to right, top to bottom. The
// frames share one texture. 0 on success; on failure every handle is -1.
int loadStripGraphs(const char* path, int total, int across, int down, int frameWidth, int frameHeight,
                    int* handles);
int deleteGraph(int graph);
bool isGraph(int graph);
// 0 on success.
int graphSize(int graph, int* width, int* height);
// Where the graph's picture sits inside its texture, as fractions of the
// texture's size (1, 1, 0, 0 for a picture that owns its texture).
int graphTexturePlacement(int graph, float* scaleU, float* scaleV, float* offsetU, float* offsetV);

// Draws with the top-left corner at (x, y). `transparent` honours the
// picture's alpha (also in blend mode none); without it the picture's pixels
// are copied as they are in mode none. The alpha and additive modes always
// honour the picture's alpha. A movie graph shows the picture for the time
// since playMovie (the first picture before that).
int drawGraph(int x, int y, int graph, bool transparent);
// Draws centred on (x, y), scaled, turned by `angle` radians clockwise on the
// screen.
int drawGraphCentred(float x, float y, double scale, double angle, int graph, bool transparent,
                     bool mirrored = false);

struct Vertex {
    float x, y;  // screen position
    float u, v;  // texture coordinates, 0..1 over the whole texture
    uint8_t r, g, b, a;
};
// Draws `count` vertices as a triangle list textured with the graph's texture
// (coordinates taken unchanged), in the current blend mode.
int drawTriangles(const Vertex* vertices, int count, int graph, bool transparent);

// The drawing area (clip rectangle); right and bottom are exclusive. An
// empty area clips everything. The whole surface is 0, 0, 1280, 960.
int getDrawArea(int* left, int* top, int* right, int* bottom);
int setDrawArea(int left, int top, int right, int bottom);

int drawBox(int x1, int y1, int x2, int y2, Colour colour, bool filled);

// Blend mode for the following draws; the parameter is clamped to 0..255.
int setBlendMode(int mode, int parameter);

// Starts a movie graph, or resumes it where it was paused: looping when
// `loop` is true; a movie that had played to its end starts again. 0 on
// success, -1 when the graph is not a movie. pauseMovie holds the picture.
int playMovie(int graph, bool loop);
int pauseMovie(int graph);

// Pictures decoded into memory for reading pixels.
int loadSoftImage(const char* path);
int softImageSize(int image, int* width, int* height);
// 0 on success; -1 (and nothing written) outside the picture or for a bad
// handle. A picture without an alpha channel reads alpha 255.
int softImagePixel(int image, int x, int y, int* red, int* green, int* blue, int* alpha);
// The alpha of `count` pixels of row y from column x on, as softImagePixel
// reads them, in one call. 0 on success; -1 (and nothing written) when the
// stretch is not wholly inside the picture or the handle is bad.
int softImageRowAlpha(int image, int y, int x, int count, uint8_t* alphas);
int deleteSoftImage(int image);

}  // namespace platform
