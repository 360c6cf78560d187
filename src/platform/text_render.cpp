// Rendering a laid-out string: its glyphs into one coverage mask, an edge
// grown around the mask when the font has one, and the result coloured into
// an ARGB picture.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/detail/text_parts.h"
#include "platform/detail/text_raster.h"

namespace platform::detail {
namespace {

long long rasterisations = 0;

struct Coverage {
    int x, y, width, height;  // in text space: (0, 0) is the text's top-left corner
    std::vector<uint8_t> alpha;
};

// Copies a rendered glyph bitmap (grey or one bit per pixel) as 0-255.
bool copyBitmap(const FT_Bitmap& bitmap, Coverage& out) {
    out.width = static_cast<int>(bitmap.width);
    out.height = static_cast<int>(bitmap.rows);
    out.alpha.assign(static_cast<std::size_t>(out.width) * out.height, 0);
    for (int row = 0; row < out.height; ++row) {
        const unsigned char* src = bitmap.pitch >= 0
                                       ? bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch
                                       : bitmap.buffer + static_cast<std::ptrdiff_t>(out.height - 1 - row) * -bitmap.pitch;
        uint8_t* dst = out.alpha.data() + static_cast<std::size_t>(row) * out.width;
        for (int col = 0; col < out.width; ++col) {
            if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
                dst[col] = (src[col >> 3] & (0x80 >> (col & 7))) ? 255 : 0;
            } else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
                const int levels = bitmap.num_grays > 1 ? bitmap.num_grays - 1 : 255;
                dst[col] = static_cast<uint8_t>(src[col] * 255 / levels);
            } else {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

// Renders text in `colour` (and `edgeColour` when the font has an edge).
// `maxWidth` bounds the picture's width.
TextImage renderText(Font& font, std::string_view text, Colour colour, Colour edgeColour, int maxWidth) {
    TextImage image;
    ++rasterisations;
    std::vector<PlacedGlyph> placed;
    const FT_Pos advance = layout(font, text, &placed);
    const int edge = font.edge;
    const bool antialiased = font.antialiased();

    // Render the glyphs and find the box that holds them (edge included).
    std::vector<Coverage> glyphs;
    int x0 = 0;
    int y0 = 0;
    int x1 = advance > 0 ? static_cast<int>((advance + 32) >> 6) + 2 * edge : 0;
    int y1 = font.size + 2 * edge;
    for (const PlacedGlyph& p : placed) {
        if ((p.penX >> 6) > maxWidth) break;
        SizedFace* sized = font.face(p.glyph->which);
        FT_Face face = sized->face;
        if (FT_Load_Glyph(face, p.glyph->index, font.loadFlags()) != 0) continue;
        if (FT_Render_Glyph(face->glyph, antialiased ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0) continue;
        Coverage c;
        if (!copyBitmap(face->glyph->bitmap, c) || c.width == 0 || c.height == 0) continue;
        // Every face sits on the own face's baseline.
        c.x = edge + static_cast<int>((p.penX + 32) >> 6) + face->glyph->bitmap_left;
        c.y = edge + static_cast<int>(font.own->baseline >> 6) - face->glyph->bitmap_top;
        x0 = std::min(x0, c.x - edge);
        y0 = std::min(y0, c.y - edge);
        x1 = std::max(x1, c.x + c.width + edge);
        y1 = std::max(y1, c.y + c.height + edge);
        glyphs.push_back(std::move(c));
    }
    if (advance <= 0 && glyphs.empty()) return image;
    x1 = std::min(x1, x0 + maxWidth);
    y1 = std::min(y1, y0 + kMaxFontSize * 2 + 2 * kMaxEdgeSize);
    const int width = x1 - x0;
    const int height = y1 - y0;
    if (width <= 0 || height <= 0) return image;

    std::vector<uint8_t> fill(static_cast<std::size_t>(width) * height, 0);
    for (const Coverage& c : glyphs) {
        for (int row = 0; row < c.height; ++row) {
            const int y = c.y + row - y0;
            if (y < 0 || y >= height) continue;
            for (int col = 0; col < c.width; ++col) {
                const int x = c.x + col - x0;
                if (x < 0 || x >= width) continue;
                uint8_t& dst = fill[static_cast<std::size_t>(y) * width + x];
                dst = std::max(dst, c.alpha[static_cast<std::size_t>(row) * c.width + col]);
            }
        }
    }

    // The edge is the glyph mask grown by `edge` pixels in every direction
    // (a round pen; at width 1 it takes all eight neighbours).
    std::vector<uint8_t> outline;
    if (edge > 0) {
        outline.assign(fill.size(), 0);
        std::vector<std::pair<int, int>> pen;
        for (int dy = -edge; dy <= edge; ++dy) {
            for (int dx = -edge; dx <= edge; ++dx) {
                if (dx * dx + dy * dy <= edge * edge + edge) pen.emplace_back(dx, dy);
            }
        }
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const uint8_t a = fill[static_cast<std::size_t>(y) * width + x];
                if (a == 0) continue;
                for (const auto& [dx, dy] : pen) {
                    const int ex = x + dx;
                    const int ey = y + dy;
                    if (ex < 0 || ey < 0 || ex >= width || ey >= height) continue;
                    uint8_t& dst = outline[static_cast<std::size_t>(ey) * width + ex];
                    dst = std::max(dst, a);
                }
            }
        }
    }

    // Colour: the glyph over its edge, straight alpha.
    const int fr = (colour >> 16) & 0xFF, fg = (colour >> 8) & 0xFF, fb = colour & 0xFF;
    const int er = (edgeColour >> 16) & 0xFF, eg = (edgeColour >> 8) & 0xFF, eb = edgeColour & 0xFF;
    image.pixels.assign(fill.size(), 0);
    for (std::size_t i = 0; i < fill.size(); ++i) {
        const int fa = fill[i];
        const int ea = edge > 0 ? outline[i] * (255 - fa) / 255 : 0;
        const int a = fa + ea;
        if (a == 0) continue;
        const int r = (fr * fa + er * ea + a / 2) / a;
        const int g = (fg * fa + eg * ea + a / 2) / a;
        const int b = (fb * fa + eb * ea + a / 2) / a;
        image.pixels[i] = (static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(r) << 16) |
                          (static_cast<uint32_t>(g) << 8) | static_cast<uint32_t>(b);
    }
    image.width = width;
    image.height = height;
    image.left = x0;
    image.top = y0;
    return image;
}

long long textRasterisationCount() { return rasterisations; }

}  // namespace platform::detail
