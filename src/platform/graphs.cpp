// Graphs: the handle table of pictures and movies held as textures, loading
// them, the textures shared by graphs of one file within a frame, and movie
// playback on a graph. Kept apart from the draws (graphics.cpp), which reach
// a graph only through drawableGraph.
#include "platform/graphics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/detail/core.h"
#include "platform/detail/graphs.h"
#include "platform/detail/handle_table.h"
#include "platform/detail/modules.h"
#include "platform/detail/movie.h"
#include "platform/detail/render.h"
#include "platform/files.h"

namespace platform {
namespace {

using detail::Graph;
using detail::MoviePlayback;
using detail::Texture;

// First pictures of movies opened since the last present, by the bytes of
// the file: the start-up opens the background movie twice, and decoding a
// full-screen picture costs more than the rest of opening it.
struct RecentMoviePicture {
    std::vector<uint8_t> bytes;
    std::shared_ptr<const std::vector<uint8_t>> pixels;
};
std::vector<RecentMoviePicture>& recentMoviePictures() {
    static std::vector<RecentMoviePicture> recent;
    return recent;
}

detail::HandleTable<Graph>& graphs() {
    static detail::HandleTable<Graph> table(detail::HandleKind::Graph);
    return table;
}

bool everyPixelOpaque(const detail::Picture& picture) {
    if (!picture.hasAlpha) return true;
    const std::size_t n = picture.rgba.size();
    for (std::size_t i = 3; i < n; i += 4) {
        if (picture.rgba[i] != 255) return false;
    }
    return true;
}

// Pictures this large are never turned through the cache (its budget would
// refuse them anyway), so their pixels are not kept.
constexpr std::size_t kLargestTurnedPictureBytes = std::size_t{4} << 20;

// Textures made since the last present, by the picture they were made from:
// a second graph of the same file shares the first one's texture.
struct RecentTexture {
    std::weak_ptr<const detail::Picture> picture;
    std::weak_ptr<Texture> texture;
};
std::vector<RecentTexture>& recentTextures() {
    static std::vector<RecentTexture> recent;
    return recent;
}

std::shared_ptr<Texture> makeTexture(const detail::SharedPicture& picture) {
    SDL_Renderer* r = detail::renderer();
    if (!r || !picture) return nullptr;
    auto& recent = recentTextures();
    for (auto it = recent.begin(); it != recent.end();) {
        const auto p = it->picture.lock();
        auto t = it->texture.lock();
        if (!p || !t) {
            it = recent.erase(it);
            continue;
        }
        if (p == picture) return t;
        ++it;
    }
    // Opaque pictures go in the back buffer's own format, which copies
    // without conversion; the others keep the byte order they were decoded
    // in, which SDL turns faster when a large one is drawn at an angle.
    const bool opaque = everyPixelOpaque(*picture);
    // The software renderer's streaming textures are its plain pixels, so an
    // opaque picture is converted straight into them, without a copy of its
    // own on the way.
    const bool convertInPlace = opaque && detail::softwareRenderer();
    SDL_Texture* t = SDL_CreateTexture(r, opaque ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_RGBA32,
                                       convertInPlace ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC,
                                       picture->width, picture->height);
    if (!t) return nullptr;
    auto texture = std::make_shared<Texture>(t, picture->width, picture->height);
    if (convertInPlace) {
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(t, nullptr, &pixels, &pitch) != 0) return nullptr;
        const int converted = SDL_ConvertPixels(picture->width, picture->height, SDL_PIXELFORMAT_RGBA32,
                                                picture->rgba.data(), picture->width * 4, SDL_PIXELFORMAT_ARGB8888,
                                                pixels, pitch);
        SDL_UnlockTexture(t);
        if (converted != 0) return nullptr;
    } else if (opaque) {
        std::vector<uint32_t> argb(static_cast<std::size_t>(picture->width) * picture->height);
        const uint8_t* p = picture->rgba.data();
        for (std::size_t i = 0; i < argb.size(); ++i, p += 4)
            argb[i] = 0xff000000u | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
        if (SDL_UpdateTexture(t, nullptr, argb.data(), picture->width * 4) != 0) return nullptr;
    } else if (SDL_UpdateTexture(t, nullptr, picture->rgba.data(), picture->width * 4) != 0) {
        return nullptr;
    }
    texture->opaque = opaque;
    if (picture->rgba.size() <= kLargestTurnedPictureBytes) texture->source = picture;
    recent.push_back({picture, texture});
    return texture;
}

// Brings a playing movie's texture to the picture for the present time.
void advanceMovie(Graph& graph) {
    MoviePlayback& m = *graph.movie;
    if (detail::advancePlayback(m))
        SDL_UpdateTexture(graph.texture->texture, nullptr, m.pixels.data(), graph.texture->width * 4);
}

int loadMovieGraph(const char* path) {
    SDL_Renderer* r = detail::renderer();
    if (!r) return -1;
    std::vector<uint8_t> bytes;
    if (!readWholeFile(path, bytes)) return -1;
    std::shared_ptr<const std::vector<uint8_t>> borrowed;
    for (const RecentMoviePicture& recent : recentMoviePictures()) {
        if (recent.bytes == bytes) borrowed = recent.pixels;
    }
    std::vector<uint8_t> kept;
    if (!borrowed) kept = bytes;
    auto movie = std::make_unique<MoviePlayback>();
    movie->stream = detail::openMovie(std::move(bytes));
    if (!movie->stream) return -1;
    const int w = movie->stream->width();
    const int h = movie->stream->height();
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return -1;
    const double fps = movie->stream->framesPerSecond();
    movie->framesPerSecond = (std::isfinite(fps) && fps > 0.0 && fps <= 1000.0) ? fps : 30.0;
    // The first picture is shown until the movie is played.
    if (borrowed && borrowed->size() >= static_cast<std::size_t>(w) * h * 4) {
        movie->pixels = *borrowed;
        movie->firstPictureBorrowed = true;
    } else {
        if (!movie->stream->nextFrame(movie->pixels) || movie->pixels.size() < static_cast<std::size_t>(w) * h * 4)
            return -1;
        if (!kept.empty())
            recentMoviePictures().push_back(
                {std::move(kept), std::make_shared<const std::vector<uint8_t>>(movie->pixels)});
    }
    // The pictures come in the back buffer's own format and are wholly
    // opaque, so drawing one without a blend mode is a plain copy.
    SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    if (!t) return -1;
    auto graph = std::make_unique<Graph>();
    graph->texture = std::make_shared<Texture>(t, w, h);
    graph->texture->opaque = true;
    graph->frame = {0, 0, w, h};
    SDL_UpdateTexture(t, nullptr, movie->pixels.data(), w * 4);
    graph->movie = std::move(movie);
    return graphs().add(std::move(graph));
}

}  // namespace

int loadGraph(const char* path) {
    if (!detail::renderer() || !path) return -1;
    if (detail::pathHasExtension(path, ".ogv")) return loadMovieGraph(path);
    const detail::SharedPicture picture = detail::loadPictureShared(path);
    if (!picture) return -1;
    auto texture = makeTexture(picture);
    if (!texture) return -1;
    auto graph = std::make_unique<Graph>();
    graph->frame = {0, 0, picture->width, picture->height};
    graph->texture = std::move(texture);
    return graphs().add(std::move(graph));
}

int loadStripGraphs(const char* path, int total, int across, int down, int frameWidth, int frameHeight,
                    int* handles) {
    if (!handles || total <= 0) return -1;
    std::fill(handles, handles + total, -1);
    if (!detail::renderer() || !path || across <= 0 || down <= 0 || frameWidth <= 0 || frameHeight <= 0 ||
        static_cast<int64_t>(across) * down < total)
        return -1;
    const detail::SharedPicture picture = detail::loadPictureShared(path);
    if (!picture) return -1;
    if (static_cast<int64_t>(across) * frameWidth > picture->width ||
        static_cast<int64_t>(down) * frameHeight > picture->height)
        return -1;
    auto texture = makeTexture(picture);
    if (!texture) return -1;
    for (int i = 0; i < total; ++i) {
        auto graph = std::make_unique<Graph>();
        graph->texture = texture;
        graph->frame = {(i % across) * frameWidth, (i / across) * frameHeight, frameWidth, frameHeight};
        handles[i] = graphs().add(std::move(graph));
        if (handles[i] == -1) {
            for (int k = 0; k < i; ++k) graphs().remove(handles[k]);
            std::fill(handles, handles + total, -1);
            return -1;
        }
    }
    return 0;
}

int deleteGraph(int graph) { return graphs().remove(graph) ? 0 : -1; }

bool isGraph(int graph) { return graphs().get(graph) != nullptr; }

int graphSize(int graph, int* width, int* height) {
    const Graph* g = graphs().get(graph);
    if (!g) return -1;
    if (width) *width = g->frame.w;
    if (height) *height = g->frame.h;
    return 0;
}

int graphTexturePlacement(int graph, float* scaleU, float* scaleV, float* offsetU, float* offsetV) {
    const Graph* g = graphs().get(graph);
    if (!g || !g->texture || g->texture->width <= 0 || g->texture->height <= 0) return -1;
    const float tw = static_cast<float>(g->texture->width);
    const float th = static_cast<float>(g->texture->height);
    if (scaleU) *scaleU = static_cast<float>(g->frame.w) / tw;
    if (scaleV) *scaleV = static_cast<float>(g->frame.h) / th;
    if (offsetU) *offsetU = static_cast<float>(g->frame.x) / tw;
    if (offsetV) *offsetV = static_cast<float>(g->frame.y) / th;
    return 0;
}

int playMovie(int graph, bool loop) {
    Graph* g = graphs().get(graph);
    if (!g || !g->movie) return -1;
    bool restarted = false;
    if (!detail::startPlayback(*g->movie, loop, &restarted)) return -1;
    if (restarted) SDL_UpdateTexture(g->texture->texture, nullptr, g->movie->pixels.data(), g->texture->width * 4);
    return 0;
}

int pauseMovie(int graph) {
    Graph* g = graphs().get(graph);
    if (!g || !g->movie) return -1;
    if (g->movie->playing) {
        advanceMovie(*g);
        detail::pausePlayback(*g->movie);
    }
    return 0;
}

namespace detail {

Graph* drawableGraph(int handle) {
    Graph* g = graphs().get(handle);
    if (!g || !g->texture) return nullptr;
    if (g->movie) advanceMovie(*g);
    return g;
}

void forgetRecentGraphs() {
    recentTextures().clear();
    recentMoviePictures().clear();
}

void endGraphics() {
    graphs().clear();
    recentTextures().clear();
    forgetRecentPictures();
    forgetAskedRenderer();
    endSoftImages();
}

}  // namespace detail
}  // namespace platform
