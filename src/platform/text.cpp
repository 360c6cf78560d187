// Fonts and text drawing on FreeType, with faces found through fontconfig or
// registered from memory: the font handles, the default font's settings and
// the operations of text.h.
//
// The mechanisms behind them each have a file of their own: UTF-8 decoding
// (text_utf8.cpp), faces by name (font_faces.cpp), sizing and layout
// (font_layout.cpp), rendering with an edge (text_render.cpp) and the cache
// of drawn strings (text_cache.cpp).
#include "platform/text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/detail/format.h"
#include "platform/detail/handle_table.h"
#include "platform/detail/modules.h"
#include "platform/detail/text_parts.h"
#include "platform/detail/text_raster.h"

namespace platform {
namespace {

using detail::drawWith;
using detail::FaceSource;
using detail::Font;
using detail::FontBytes;
using detail::kMaxFontSize;
using detail::kMaxTextPixels;
using detail::makeFont;
using detail::namesOfFace;
using detail::openFace;
using detail::registeredFaces;
using detail::textSpan;
using detail::widthOf;

// Fonts of the default face kept open for the default-font operations.
constexpr std::size_t kMaxDefaultFonts = 32;

constexpr int kStartFontSize = 16;
constexpr int kStartFontType = kFontTypeAntialias;

// ----------------------------------------------------------------- state --

detail::HandleTable<Font>& fontTable() {
    static detail::HandleTable<Font> table(detail::HandleKind::Font);
    return table;
}

int defaultSize = kStartFontSize;
int defaultType = kStartFontType;

// Fonts of the default face, one per size and type asked for.
std::map<std::pair<int, int>, std::unique_ptr<Font>>& defaultFonts() {
    static std::map<std::pair<int, int>, std::unique_ptr<Font>> fonts;
    return fonts;
}

Font* defaultFontWith(int size, int type) {
    auto& fonts = defaultFonts();
    // Only the edge and anti-aliasing bits change how the text looks.
    type &= kFontTypeEdge | kFontTypeAntialias;
    const auto key = std::make_pair(size, type);
    auto it = fonts.find(key);
    if (it != fonts.end()) return it->second.get();
    // A game uses a handful of sizes; a caller cycling through many should
    // not pile up open faces. Cached pictures of dropped fonts age out.
    if (fonts.size() >= kMaxDefaultFonts) fonts.clear();
    std::unique_ptr<Font> font = makeFont(nullptr, size, type, 1, false);
    if (!font) return nullptr;
    return fonts.emplace(key, std::move(font)).first->second.get();
}

Font* currentDefaultFont() { return defaultFontWith(defaultSize, defaultType); }

}  // namespace

// ------------------------------------------------------------ interface --

int createFont(const char* face, int size, int /*thickness*/, int type, int /*charset*/, int edgeSize, bool italic) {
    std::unique_ptr<Font> font = makeFont(face, size, type, edgeSize, italic);
    if (!font) return -1;
    return fontTable().add(std::move(font));
}

int deleteFont(int font) {
    std::unique_ptr<Font> gone = fontTable().take(font);
    if (!gone) return -1;
    detail::dropCachedTextOf(gone->id);
    return 0;
}

int fontSize(int font) {
    const Font* f = fontTable().get(font);
    return f ? f->size : -1;
}

int registerFontFromMemory(const void* data, std::size_t bytes) {
    if (!data || bytes == 0 || bytes > static_cast<std::size_t>(INT32_MAX)) return 0;
    const auto* begin = static_cast<const unsigned char*>(data);
    FontBytes copy = std::make_shared<const std::vector<unsigned char>>(begin, begin + bytes);
    FaceSource source;
    source.memory = copy;
    FT_Face first = openFace(source);
    if (!first) return 0;
    const long faceCount = std::max<long>(1, first->num_faces);
    FT_Done_Face(first);

    int registered = 0;
    for (long index = 0; index < faceCount && index < 0x10000; ++index) {
        source.index = static_cast<int>(index);
        FT_Face face = openFace(source);
        if (!face) continue;
        const std::vector<std::string> names = namesOfFace(face);
        FT_Done_Face(face);
        if (names.empty()) continue;
        for (const std::string& name : names) registeredFaces().push_back({name, source});
        ++registered;
    }
    return registered;
}

int setDefaultFontSize(int size) {
    if (size <= 0 || size > kMaxFontSize) return -1;
    defaultSize = size;
    return 0;
}

int setDefaultFontType(int type) {
    if (type < 0) return -1;
    defaultType = type;
    return 0;
}

int defaultFontSize() { return defaultSize; }
int defaultFontType() { return defaultType; }

int stringWidth(const char* text, int bytes) {
    Font* font = currentDefaultFont();
    if (!font || !text) return -1;
    return widthOf(*font, textSpan(text, bytes));
}

int stringWidthWithFont(const char* text, int bytes, int font) {
    Font* f = fontTable().get(font);
    if (!f || !text) return -1;
    return widthOf(*f, textSpan(text, bytes));
}

int drawString(int x, int y, const char* text, Colour colour, Colour edgeColour) {
    return drawWith(currentDefaultFont(), x, y, text, colour, edgeColour);
}

int drawStringWithFont(int x, int y, const char* text, Colour colour, int font, Colour edgeColour) {
    return drawWith(fontTable().get(font), x, y, text, colour, edgeColour);
}

int drawFormat(int x, int y, Colour colour, const char* format, ...) {
    if (!format) return -1;
    va_list args;
    va_start(args, format);
    const std::string text = detail::formatText(format, args);
    va_end(args);
    return drawWith(currentDefaultFont(), x, y, text.c_str(), colour, 0);
}

int drawFormatWithFont(int x, int y, Colour colour, int font, const char* format, ...) {
    Font* f = fontTable().get(font);
    if (!f || !format) return -1;
    va_list args;
    va_start(args, format);
    const std::string text = detail::formatText(format, args);
    va_end(args);
    return drawWith(f, x, y, text.c_str(), colour, 0);
}

namespace detail {

void startText() {
    // Find the default face now rather than in the middle of the first frame.
    defaultFaceSource();
}

void endText() {
    clearTextCache();
    fontTable().clear();
    defaultFonts().clear();
    defaultSize = kStartFontSize;
    defaultType = kStartFontType;
}

int releaseFontHandle(int handle) { return deleteFont(handle); }
bool rasteriseText(const char* utf8, int pixelSize, std::vector<uint32_t>& argb, int& width, int& height) {
    if (!utf8) return false;
    Font* font = defaultFontWith(pixelSize, kFontTypeAntialias);
    if (!font) return false;
    if (!*utf8) {
        argb.clear();
        width = 0;
        height = pixelSize;
        return true;
    }
    TextImage image = renderText(*font, utf8, 0xFFFFFF, 0, kMaxTextPixels);
    // The picture starts at the text's top-left corner; the odd pixel of a
    // glyph that reaches above or left of it is left out.
    const int w = std::max(0, image.width + image.left);
    const int h = std::max(0, image.height + image.top);
    argb.assign(static_cast<std::size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            argb[static_cast<std::size_t>(y) * w + x] =
                image.pixels[static_cast<std::size_t>(y - image.top) * image.width + (x - image.left)];
        }
    }
    width = w;
    height = h;
    return true;
}

}  // namespace detail
}  // namespace platform
