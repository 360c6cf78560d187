// The drawing operations on the back buffer: the blend mode, the drawing
// area, drawing graphs, boxes and textured triangles, and our own faster
// copies on the software renderer (pre-turned cells, pictures blended from
// their kept pixels, filled triangles) with the switches that measure them
// against SDL's own paths. The graphs they draw live in graphs.cpp.
#include "platform/graphics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/detail/core.h"
#include "platform/detail/graphs.h"
#include "platform/detail/render.h"
#include "platform/detail/rotation_cache.h"
#include "platform/detail/sprite_copy.h"
#include "platform/detail/triangle_fill.h"
#include "platform/kit.h"

namespace platform {
namespace {

using detail::drawableGraph;
using detail::Graph;
using detail::Texture;

struct DrawState {
    int blendMode = BlendNone;
    int blendParameter = 255;
    int left = 0, top = 0, right = kSurfaceWidth, bottom = kSurfaceHeight;
    bool empty() const { return right <= left || bottom <= top; }
};

DrawState& drawState() {
    static DrawState state;
    return state;
}

constexpr double kPi = 3.14159265358979323846;
constexpr int kOffSurfaceMargin = 16;
// The largest side of a scaled picture that is still drawn.
constexpr float kMaxDrawnSide = 8192.0f;

// The SDL blend state for the current mode, for a picture that honours its
// alpha (`transparent`) or not.
void applyTextureBlend(SDL_Texture* texture, bool transparent, bool opaque = false) {
    const DrawState& s = drawState();
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    Uint8 alpha = 255;
    switch (s.blendMode) {
        case BlendAlpha:
            alpha = static_cast<Uint8>(s.blendParameter);
            break;
        case BlendAdd:
            mode = SDL_BLENDMODE_ADD;
            alpha = static_cast<Uint8>(s.blendParameter);
            break;
        default:
            // Mode none still leaves a picture's transparent parts out; only
            // a draw that ignores transparency copies the pixels as they are.
            // A picture with no transparent pixel gives the same either way.
            mode = transparent && !opaque ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE;
            break;
    }
    SDL_SetTextureBlendMode(texture, mode);
    SDL_SetTextureAlphaMod(texture, alpha);
    SDL_SetTextureColorMod(texture, 255, 255, 255);
}

// False when the current state would leave every pixel as it is.
bool drawsAnything() {
    const DrawState& s = drawState();
    if (!detail::renderer() || s.empty()) return false;
    if (s.blendMode != BlendNone && s.blendParameter == 0) return false;
    return true;
}

bool turnedFramesCached = true;
bool useOwnDrawPaths = true;

// On the software renderer, the frame of `graph` turned by the cut angle
// nearest `radians`, from its sheet's cache; false where the draw has to turn
// the frame itself (other renderers turn on the GPU, and large pictures or
// movies are not cached).
bool turnedFrame(Graph& graph, double radians, SDL_Texture** texture, SDL_Rect* visible, SDL_FPoint* offset,
                 SDL_FPoint* half) {
    Texture& t = *graph.texture;
    if (!turnedFramesCached || graph.movie || !t.source || !detail::softwareRenderer()) return false;
    if (!t.rotations || !t.rotations->fits(graph.frame.w, graph.frame.h)) {
        if (t.rotationsRefused) return false;
        t.rotations = detail::RotationCache::create(detail::renderer(), t.source, graph.frame.w, graph.frame.h);
        if (!t.rotations) {
            t.rotationsRefused = true;
            return false;
        }
    }
    int x = 0, y = 0;
    if (!t.rotations->cellFor(graph.frame.x, graph.frame.y, radians, texture, visible, &x, &y)) return false;
    *offset = {static_cast<float>(x), static_cast<float>(y)};
    *half = {t.rotations->cellWidth() / 2.0f, t.rotations->cellHeight() / 2.0f};
    return true;
}

// The drawing area as a rectangle.
SDL_Rect drawArea() {
    const DrawState& s = drawState();
    return {s.left, s.top, s.right - s.left, s.bottom - s.top};
}

// The back buffer's pixels, with what SDL queued before flushed onto them,
// where a picture with transparent parts is blended at full strength by our
// own copy from its kept pixels; null where SDL has to draw it (other
// renderers, opaque pictures and copies that ignore transparency, which SDL
// copies plainly, other blend modes, pictures whose pixels are not kept).
SDL_Surface* ownBlendTarget(const Graph& g, bool transparent) {
    SDL_Surface* back = detail::backSurface();
    const DrawState& s = drawState();
    const Texture& t = *g.texture;
    const bool fullBlend = (s.blendMode == BlendNone && transparent) ||
                           (s.blendMode == BlendAlpha && s.blendParameter == 255);
    if (!back || !useOwnDrawPaths || !fullBlend || t.opaque || !t.source || g.movie) return nullptr;
    return SDL_RenderFlush(detail::renderer()) == 0 ? back : nullptr;
}

// Adds or blends a pre-turned cell onto the back buffer's pixels with our
// own copy; false where SDL's copy has to do it (other renderers, and blends
// at less than full strength).
bool copyTurnedCell(SDL_Texture* cells, const SDL_Rect& visible, const SDL_FRect& at) {
    SDL_Surface* back = detail::backSurface();
    const DrawState& s = drawState();
    const bool add = s.blendMode == BlendAdd;
    if (!back || !useOwnDrawPaths || (!add && s.blendMode == BlendAlpha && s.blendParameter != 255)) return false;
    // What SDL queued before this draw lies under it.
    if (SDL_RenderFlush(detail::renderer()) != 0) return false;
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(cells, &visible, &pixels, &pitch) != 0) return false;
    // The corner goes where SDL's copy puts it: the position truncated
    // towards zero.
    const int x = static_cast<int>(at.x), y = static_cast<int>(at.y);
    const SDL_Rect area = drawArea();
    const auto* cell = static_cast<const uint32_t*>(pixels);
    if (add)
        detail::addPixels(cell, pitch, visible.w, visible.h, back, x, y, area, static_cast<uint8_t>(s.blendParameter));
    else
        detail::blendPixels(cell, pitch, visible.w, visible.h, back, x, y, area);
    SDL_UnlockTexture(cells);
    return true;
}

// Blends an unturned picture at its own size onto the back buffer's pixels
// straight from its decoded pixels; false where SDL's copy has to do it.
bool blendPicture(const Graph& g, bool transparent, const SDL_FRect& at) {
    SDL_Surface* back = ownBlendTarget(g, transparent);
    if (!back) return false;
    const detail::Picture& p = *g.texture->source;
    const uint8_t* first = p.rgba.data() + (static_cast<std::size_t>(g.frame.y) * p.width + g.frame.x) * 4;
    detail::blendPicturePixels(first, p.width * 4, g.frame.w, g.frame.h, back, static_cast<int>(at.x),
                               static_cast<int>(at.y), drawArea());
    return true;
}

// Fills textured triangles of a picture with transparent parts onto the back
// buffer's pixels with our own filler; false where SDL has to (as above, and
// for tinted corners).
bool fillTriangles(const Graph& g, const Vertex* vertices, int count, bool transparent) {
    for (int i = 0; i < count; ++i) {
        const Vertex& v = vertices[i];
        if (v.r != 255 || v.g != 255 || v.b != 255 || v.a != 255) return false;
    }
    SDL_Surface* back = ownBlendTarget(g, transparent);
    if (!back) return false;
    for (int i = 0; i < count; i += 3) detail::blendTexturedTriangle(*g.texture->source, vertices + i, back, drawArea());
    return true;
}

}  // namespace

Colour makeColour(int red, int green, int blue) {
    auto c = [](int v) { return static_cast<Colour>(std::clamp(v, 0, 255)); };
    return (c(red) << 16) | (c(green) << 8) | c(blue);
}

int drawGraph(int x, int y, int graph, bool transparent) {
    Graph* g = drawableGraph(graph);
    if (!g) return -1;
    if (!drawsAnything()) return 0;
    // Entirely off the surface: nothing to do (and no overflow of x + w).
    if (x >= kSurfaceWidth || y >= kSurfaceHeight || int64_t{x} + g->frame.w <= 0 || int64_t{y} + g->frame.h <= 0)
        return 0;
    // The movie's pictures are opaque: copied, not blended, unless SDL's own
    // paths are asked for.
    applyTextureBlend(g->texture->texture, transparent, g->texture->opaque && (useOwnDrawPaths || !g->movie));
    const SDL_Rect dst{x, y, g->frame.w, g->frame.h};
    return SDL_RenderCopy(detail::renderer(), g->texture->texture, &g->frame, &dst) == 0 ? 0 : -1;
}

int drawGraphCentred(float x, float y, double scale, double angle, int graph, bool transparent, bool mirrored) {
    Graph* g = drawableGraph(graph);
    if (!g) return -1;
    if (!drawsAnything() || !std::isfinite(scale) || !std::isfinite(angle) || scale <= 0.0) return 0;
    const float w = static_cast<float>(g->frame.w * scale);
    const float h = static_cast<float>(g->frame.h * scale);
    // A turned picture is drawn through a picture of its full size; one far
    // beyond the surface would take gigabytes, so it is refused.
    if (w > kMaxDrawnSide || h > kMaxDrawnSide) return -1;
    // Wholly off the surface whatever the angle: nothing to draw.
    const float reach = std::sqrt(w * w + h * h) / 2.0f;
    if (!(x + reach >= 0.0f && x - reach <= kSurfaceWidth && y + reach >= 0.0f && y - reach <= kSurfaceHeight))
        return 0;
    SDL_Texture* turned = nullptr;
    SDL_Rect visible;
    SDL_FPoint offset, half;
    if (scale == 1.0 && !mirrored && angle != 0.0 && (transparent || drawState().blendMode != BlendNone) &&
        turnedFrame(*g, angle, &turned, &visible, &offset, &half)) {
        // The nearest pre-turned frame, copied without turning; the cell's
        // centre goes where the exact draw below puts the frame's centre.
        if (visible.w == 0) return 0;
        const SDL_FRect at{x - half.x + offset.x, y - half.y + offset.y, static_cast<float>(visible.w),
                           static_cast<float>(visible.h)};
        if (copyTurnedCell(turned, visible, at)) return 0;
        applyTextureBlend(turned, true);
        return SDL_RenderCopyF(detail::renderer(), turned, &visible, &at) == 0 ? 0 : -1;
    }
    const SDL_FRect dst{x - w / 2.0f, y - h / 2.0f, w, h};
    applyTextureBlend(g->texture->texture, transparent, g->texture->opaque && angle == 0.0);
    if (angle == 0.0 && scale == 1.0 && !mirrored && useOwnDrawPaths && detail::softwareRenderer()) {
        // SDL's software renderer turns even by no angle through a copy of
        // the picture of its own; the plain copy gives the same pixels.
        if (blendPicture(*g, transparent, dst)) return 0;
        return SDL_RenderCopyF(detail::renderer(), g->texture->texture, &g->frame, &dst) == 0 ? 0 : -1;
    }
    // Both turn clockwise on the screen; SDL wants degrees.
    const double degrees = angle * (180.0 / kPi);
    return SDL_RenderCopyExF(detail::renderer(), g->texture->texture, &g->frame, &dst, degrees, nullptr,
                             mirrored ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE) == 0
               ? 0
               : -1;
}

int drawTriangles(const Vertex* vertices, int count, int graph, bool transparent) {
    Graph* g = drawableGraph(graph);
    if (!g) return -1;
    if (!vertices || count < 0 || count % 3 != 0) return -1;
    if (count == 0 || !drawsAnything()) return 0;
    if (fillTriangles(*g, vertices, count, transparent)) return 0;
    applyTextureBlend(g->texture->texture, transparent);
    // The blend parameter reaches triangles through their vertex alpha.
    SDL_SetTextureAlphaMod(g->texture->texture, 255);
    const int parameter = drawState().blendMode == BlendNone ? 255 : drawState().blendParameter;
    // Kept between calls: the gauge draws its triangles every frame.
    static std::vector<SDL_Vertex> converted;
    converted.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const Vertex& v = vertices[i];
        SDL_Vertex& s = converted[static_cast<std::size_t>(i)];
        s.position = {v.x, v.y};
        s.tex_coord = {v.u, v.v};
        s.color = {v.r, v.g, v.b, static_cast<Uint8>((v.a * parameter + 127) / 255)};
    }
    return SDL_RenderGeometry(detail::renderer(), g->texture->texture, converted.data(), count, nullptr, 0) == 0
               ? 0
               : -1;
}

int getDrawArea(int* left, int* top, int* right, int* bottom) {
    const DrawState& s = drawState();
    if (left) *left = s.left;
    if (top) *top = s.top;
    if (right) *right = s.right;
    if (bottom) *bottom = s.bottom;
    return 0;
}

int setDrawArea(int left, int top, int right, int bottom) {
    DrawState& s = drawState();
    s.left = std::clamp(left, 0, kSurfaceWidth);
    s.top = std::clamp(top, 0, kSurfaceHeight);
    s.right = std::clamp(right, s.left, kSurfaceWidth);
    s.bottom = std::clamp(bottom, s.top, kSurfaceHeight);
    detail::applyDrawArea();
    return 0;
}

int drawBox(int x1, int y1, int x2, int y2, Colour colour, bool filled) {
    if (!detail::renderer()) return -1;
    if (!drawsAnything()) return 0;
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    // Edges far off the surface move to just outside it, so the sizes below
    // cannot overflow and an outline's hidden edges stay hidden.
    x1 = std::clamp(x1, -kOffSurfaceMargin, kSurfaceWidth + kOffSurfaceMargin);
    x2 = std::clamp(x2, -kOffSurfaceMargin, kSurfaceWidth + kOffSurfaceMargin);
    y1 = std::clamp(y1, -kOffSurfaceMargin, kSurfaceHeight + kOffSurfaceMargin);
    y2 = std::clamp(y2, -kOffSurfaceMargin, kSurfaceHeight + kOffSurfaceMargin);
    if (x1 == x2 || y1 == y2) return 0;
    const DrawState& s = drawState();
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    Uint8 alpha = 255;
    if (s.blendMode == BlendAlpha) {
        mode = SDL_BLENDMODE_BLEND;
        alpha = static_cast<Uint8>(s.blendParameter);
    } else if (s.blendMode == BlendAdd) {
        mode = SDL_BLENDMODE_ADD;
        alpha = static_cast<Uint8>(s.blendParameter);
    }
    SDL_Renderer* r = detail::renderer();
    SDL_SetRenderDrawBlendMode(r, mode);
    SDL_SetRenderDrawColor(r, static_cast<Uint8>(colour >> 16), static_cast<Uint8>(colour >> 8),
                           static_cast<Uint8>(colour), alpha);
    const SDL_Rect rect{x1, y1, x2 - x1, y2 - y1};
    return (filled ? SDL_RenderFillRect(r, &rect) : SDL_RenderDrawRect(r, &rect)) == 0 ? 0 : -1;
}

int setBlendMode(int mode, int parameter) {
    if (mode != BlendNone && mode != BlendAlpha && mode != BlendAdd) return -1;
    drawState().blendMode = mode;
    // Clamped, never wrapped: 256 is full strength, not nothing.
    drawState().blendParameter = std::clamp(parameter, 0, 255);
    return 0;
}

namespace detail {

void drawTextureBlended(SDL_Texture* texture, const SDL_Rect* src, const SDL_FRect& dst, double angleDegrees) {
    if (!texture || !drawsAnything()) return;
    applyTextureBlend(texture, true);
    SDL_RenderCopyExF(renderer(), texture, src, &dst, angleDegrees, nullptr, SDL_FLIP_NONE);
}

namespace {
// Asked once per renderer; forgotten when the kit ends.
SDL_Renderer* askedRenderer = nullptr;
bool askedRendererIsSoftware = false;
}  // namespace

void setTurnedFramesCached(bool cached) { turnedFramesCached = cached; }

void setOwnDrawPaths(bool own) { useOwnDrawPaths = own; }

bool softwareRenderer() {
    SDL_Renderer* r = renderer();
    if (r != askedRenderer) {
        askedRenderer = r;
        SDL_RendererInfo info;
        askedRendererIsSoftware = r && SDL_GetRendererInfo(r, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    }
    return askedRendererIsSoftware;
}

void forgetAskedRenderer() { askedRenderer = nullptr; }

void resetDrawState() {
    drawState() = DrawState{};
    applyDrawArea();
}

SavedDrawState saveDrawState() {
    const DrawState& s = drawState();
    return {s.blendMode, s.blendParameter, s.left, s.top, s.right, s.bottom};
}

void restoreDrawState(const SavedDrawState& saved) {
    DrawState& s = drawState();
    s.blendMode = saved.blendMode;
    s.blendParameter = saved.blendParameter;
    s.left = saved.left;
    s.top = saved.top;
    s.right = saved.right;
    s.bottom = saved.bottom;
    applyDrawArea();
}

void applyDrawArea() {
    SDL_Renderer* r = renderer();
    if (!r) return;
    const DrawState& s = drawState();
    // An empty area is not handed to SDL (which would take it as no clipping
    // at all): the draws themselves skip it.
    if (s.empty()) return;
    const SDL_Rect rect{s.left, s.top, s.right - s.left, s.bottom - s.top};
    SDL_RenderSetClipRect(r, &rect);
}

}  // namespace detail
}  // namespace platform
