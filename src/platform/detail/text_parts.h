// The pieces of the text module that its files share: faces found by name,
// fonts sized and laid out on one line, strings rendered into pictures with an
// edge, and the cache of drawn strings. Only src/platform includes this.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/text.h"

namespace platform::detail {

// Limits that keep a silly argument from asking for gigabytes of pixels.
constexpr int kMaxFontSize = 1024;
constexpr int kMaxEdgeSize = 16;
// Pixels beyond this width of one string are never rendered: the surface is
// 1280 wide, so only text starting far to the left could show the loss.
constexpr int kMaxTextPixels = 8192;

// UTF-8 (text_utf8.cpp).
std::size_t decodeUtf8(const unsigned char* text, std::size_t n, std::size_t i, char32_t& cp);
std::string_view textSpan(const char* text, int bytes);
bool isControl(char32_t cp);
bool equalsIgnoringCase(std::string_view a, std::string_view b);

// Faces by name (font_faces.cpp).
using FontBytes = std::shared_ptr<const std::vector<unsigned char>>;

// Where a face's data lives: a font file on disk, or a buffer registered
// from memory (shared with every open face made from it).
struct FaceSource {
    std::string path;
    FontBytes memory;
    int index = 0;
};

struct RegisteredFace {
    std::string name;
    FaceSource source;
};

std::vector<RegisteredFace>& registeredFaces();
FT_Face openFace(const FaceSource& source);
const FaceSource* defaultFaceSource();
std::optional<FaceSource> findFace(const char* name);
std::vector<std::string> namesOfFace(FT_Face face);

// Fonts: sizing and layout (font_layout.cpp).
// One open FreeType face set to a font's size and style.
struct SizedFace {
    FT_Face face = nullptr;
    FontBytes keepAlive;  // the registered buffer the face reads from
    FT_Pos baseline = 0;  // ascender in 1/64 pixel
    SizedFace() = default;
    SizedFace(const SizedFace&) = delete;
    SizedFace& operator=(const SizedFace&) = delete;
    ~SizedFace() {
        if (face) FT_Done_Face(face);
    }
};

struct GlyphInfo {
    int which = 0;  // 0 the font's own face, 1 the default face standing in
    FT_UInt index = 0;
    FT_Pos advance = 0;  // 1/64 pixel
};

struct Font {
    uint64_t id = 0;  // unique for the process; keys the string cache
    int size = 0;
    int type = 0;
    int edge = 0;  // edge width in pixels, 0 without an edge
    bool italic = false;
    bool usesDefaultFace = false;
    std::unique_ptr<SizedFace> own;
    std::unique_ptr<SizedFace> standIn;  // default face for characters the own face lacks
    bool standInTried = false;
    std::unordered_map<char32_t, GlyphInfo> glyphs;

    bool antialiased() const { return (type & kFontTypeAntialias) != 0; }
    FT_Int32 loadFlags() const {
        FT_Int32 flags = antialiased() ? (FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) : (FT_LOAD_TARGET_MONO);
        if (italic) flags |= FT_LOAD_NO_BITMAP;
        return flags;
    }
    SizedFace* face(int which) { return which == 0 ? own.get() : standIn.get(); }
};

std::unique_ptr<Font> makeFont(const char* faceName, int size, int type, int edgeSize, bool italic);

struct PlacedGlyph {
    const GlyphInfo* glyph;
    FT_Pos penX;  // 1/64 pixel
};

FT_Pos layout(Font& font, std::string_view text, std::vector<PlacedGlyph>* placed);
int widthOf(Font& font, std::string_view text);

// Rendering with an edge (text_render.cpp).
struct TextImage {
    std::vector<uint32_t> pixels;  // 0xAARRGGBB, straight alpha
    int width = 0;
    int height = 0;
    int left = 0;  // offset of the picture from the text's top-left corner
    int top = 0;
};

TextImage renderText(Font& font, std::string_view text, Colour colour, Colour edgeColour, int maxWidth);

// The cache of drawn strings (text_cache.cpp).
int drawWith(Font* font, int x, int y, const char* text, Colour colour, Colour edgeColour);
// Drops the cached pictures of one font (by its id) when it is deleted.
void dropCachedTextOf(uint64_t fontId);

}  // namespace platform::detail
