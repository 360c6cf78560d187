// Graphs as the drawing operations see them: the texture a graph draws from
// (shared by the frames of a strip and by graphs of one file) and where its
// picture sits in it. The handle table and the loading live in graphs.cpp,
// the draws in graphics.cpp. Only src/platform includes this.
#pragma once

#include <SDL.h>

#include <memory>

#include "platform/detail/movie.h"
#include "platform/detail/render.h"
#include "platform/detail/rotation_cache.h"

namespace platform::detail {

// A texture that may be shared by several graphs (the frames of a strip, or
// two graphs loaded from the same file).
struct Texture {
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
    // Every pixel fully opaque: drawn without blending where that gives the
    // same pixels.
    bool opaque = false;
    // The pixels it was made from, kept for turning its frames (software
    // renderer only, and only for pictures small enough to be turned into
    // a cache).
    SharedPicture source;
    std::unique_ptr<RotationCache> rotations;
    bool rotationsRefused = false;
    explicit Texture(SDL_Texture* t, int w, int h) : texture(t), width(w), height(h) {}
    ~Texture() {
        rotations.reset();
        if (texture) SDL_DestroyTexture(texture);
    }
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;
};

struct Graph {
    std::shared_ptr<Texture> texture;
    SDL_Rect frame{0, 0, 0, 0};  // where the picture sits in the texture
    std::unique_ptr<MoviePlayback> movie;
};

// The graph behind a handle with a texture to draw, a playing movie brought
// to the picture for the present time; null for a bad handle.
Graph* drawableGraph(int handle);

}  // namespace platform::detail
