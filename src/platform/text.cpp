// Fonts and text drawing on FreeType, with faces found through fontconfig or
// registered from memory.
//
// A string is laid out on one line (pen positions in 1/64 pixel), its glyphs
// are rendered into one coverage mask, an edge is grown around the mask when
// the font has one, and the result is coloured into an ARGB picture. Drawn
// strings keep that picture as a texture in a bounded LRU cache, so text that
// is drawn every frame is rendered once.
#include "platform/text.h"

#include <SDL.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "archive/codepage.h"
#include "platform/detail/format.h"
#include "platform/detail/handle_table.h"
#include "platform/detail/modules.h"
#include "platform/detail/render.h"
#include "platform/detail/text_raster.h"

namespace platform {
namespace {

// Limits that keep a silly argument from asking for gigabytes of pixels.
constexpr int kMaxFontSize = 1024;
constexpr int kMaxEdgeSize = 16;
// Pixels beyond this width of one string are never rendered: the surface is
// 1280 wide, so only text starting far to the left could show the loss.
constexpr int kMaxTextPixels = 8192;
// The cache keeps at most this many strings and this many bytes of pixels.
constexpr std::size_t kCacheEntries = 512;
constexpr std::size_t kCacheBytes = 64u << 20;

// Fonts of the default face kept open for the default-font operations.
constexpr std::size_t kMaxDefaultFonts = 32;

constexpr int kStartFontSize = 16;
constexpr int kStartFontType = kFontTypeAntialias;

// ---------------------------------------------------------------- UTF-8 --

constexpr char32_t kReplacement = 0xFFFD;

// Decodes the character at text[i] of a text `n` bytes long. Returns its
// length in bytes, or 0 when the character is cut off by the end of the
// text (a byte count that ends inside a character). A malformed sequence
// counts as one byte of U+FFFD so that decoding always moves on.
std::size_t decodeUtf8(const unsigned char* text, std::size_t n, std::size_t i, char32_t& cp) {
    const unsigned char lead = text[i];
    std::size_t length;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead < 0x80) {
        cp = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        cp = kReplacement;
        return 1;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (i + k >= n) return 0;  // well-formed so far, but the text ends inside it
        const unsigned char c = text[i + k];
        const unsigned char lo = k == 1 ? low : 0x80;
        const unsigned char hi = k == 1 ? high : 0xBF;
        if (c < lo || c > hi) {
            cp = kReplacement;
            return 1;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    return length;
}

// The bytes of `text` that `bytes` asks for: all of it up to the terminator
// when bytes is negative, never past the terminator otherwise.
std::string_view textSpan(const char* text, int bytes) {
    if (bytes < 0) return std::string_view(text);
    return std::string_view(text, strnlen(text, static_cast<std::size_t>(bytes)));
}

bool isControl(char32_t cp) { return cp < 0x20 || cp == 0x7F; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// ---------------------------------------------------------------- faces --

using FontBytes = std::shared_ptr<const std::vector<unsigned char>>;

// Where a face's data lives: a font file on disk, or a buffer registered
// from memory (shared with every open face made from it).
struct FaceSource {
    std::string path;
    FontBytes memory;
    int index = 0;
};

// The FreeType library lives for the whole process: the start-up dialog
// renders text before the kit starts, and nothing it holds needs the kit.
FT_Library freeType() {
    static FT_Library library = nullptr;
    static bool tried = false;
    if (!tried) {
        tried = true;
        if (FT_Init_FreeType(&library) != 0) library = nullptr;
    }
    return library;
}

FcConfig* fontConfig() {
    static FcConfig* config = FcInitLoadConfigAndFonts();
    return config;
}

FT_Face openFace(const FaceSource& source) {
    FT_Library library = freeType();
    if (!library) return nullptr;
    FT_Face face = nullptr;
    FT_Error error;
    if (source.memory) {
        error = FT_New_Memory_Face(library, source.memory->data(), static_cast<FT_Long>(source.memory->size()),
                                   source.index, &face);
    } else {
        error = FT_New_Face(library, source.path.c_str(), source.index, &face);
    }
    return error == 0 ? face : nullptr;
}

struct RegisteredFace {
    std::string name;
    FaceSource source;
};

// Faces registered from memory stay registered for the life of the process.
std::vector<RegisteredFace>& registeredFaces() {
    static std::vector<RegisteredFace> faces;
    return faces;
}

std::optional<FaceSource> faceFromPattern(FcPattern* match) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch || !file) return std::nullopt;
    int index = 0;
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    FaceSource source;
    source.path = reinterpret_cast<const char*>(file);
    source.index = index;
    return source;
}

bool patternHasName(FcPattern* pattern, const char* object, std::string_view name) {
    FcChar8* value = nullptr;
    for (int i = 0; FcPatternGetString(pattern, object, i, &value) == FcResultMatch; ++i) {
        if (value && equalsIgnoringCase(reinterpret_cast<const char*>(value), name)) return true;
    }
    return false;
}

// A face the system knows by family name (or full name). fontconfig always
// offers its closest match, so the match has to carry the asked-for name.
std::optional<FaceSource> findSystemFace(const std::string& name) {
    FcConfig* config = fontConfig();
    if (!config) return std::nullopt;
    std::optional<FaceSource> found;

    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
        if (patternHasName(match, FC_FAMILY, name)) found = faceFromPattern(match);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    if (found) return found;

    pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FULLNAME, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FULLNAME, nullptr);
    if (FcFontSet* set = FcFontList(config, pattern, objects)) {
        for (int i = 0; i < set->nfont && !found; ++i) {
            if (patternHasName(set->fonts[i], FC_FULLNAME, name)) found = faceFromPattern(set->fonts[i]);
        }
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return found;
}

// The default face must show the game's Japanese texts: ask for a face that
// covers Japanese, and take any face at all when none does.
const FaceSource* defaultFaceSource() {
    static std::optional<FaceSource> source;
    static bool tried = false;
    if (tried) return source ? &*source : nullptr;
    tried = true;
    FcConfig* config = fontConfig();
    if (!config) return nullptr;
    for (const char* request : {":lang=ja", ""}) {
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(request));
        if (!pattern) continue;
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result;
        FcPattern* match = FcFontMatch(config, pattern, &result);
        FcPatternDestroy(pattern);
        if (!match) continue;
        bool suitable = true;
        if (*request) {
            FcLangSet* languages = nullptr;
            suitable = FcPatternGetLangSet(match, FC_LANG, 0, &languages) == FcResultMatch && languages &&
                       FcLangSetHasLang(languages, reinterpret_cast<const FcChar8*>("ja")) != FcLangDifferentLang;
        }
        std::optional<FaceSource> candidate = suitable ? faceFromPattern(match) : std::nullopt;
        FcPatternDestroy(match);
        if (candidate) {
            if (FT_Face face = openFace(*candidate)) {
                FT_Done_Face(face);
                source = std::move(candidate);
                return &*source;
            }
        }
    }
    return nullptr;
}

std::optional<FaceSource> findFace(const char* name) {
    if (!name || !*name) {
        const FaceSource* source = defaultFaceSource();
        return source ? std::optional<FaceSource>(*source) : std::nullopt;
    }
    const std::vector<RegisteredFace>& registered = registeredFaces();
    for (auto it = registered.rbegin(); it != registered.rend(); ++it) {
        if (equalsIgnoringCase(it->name, name)) return it->source;
    }
    return findSystemFace(name);
}

// Names of a face as the name table gives them (family, full name,
// typographic family), in UTF-8.
std::optional<std::string> decodeName(const FT_SfntName& entry) {
    std::string out;
    if (entry.platform_id == TT_PLATFORM_MICROSOFT || entry.platform_id == TT_PLATFORM_APPLE_UNICODE) {
        // UTF-16, big-endian.
        std::u16string units;
        for (FT_UInt i = 0; i + 1 < entry.string_len; i += 2) {
            const char16_t unit = static_cast<char16_t>((entry.string[i] << 8) | entry.string[i + 1]);
            if (unit != 0) units += unit;
        }
        out = archive::utf16ToUtf8(units);
    } else if (entry.platform_id == TT_PLATFORM_MACINTOSH && entry.encoding_id == TT_MAC_ID_ROMAN) {
        for (FT_UInt i = 0; i < entry.string_len; ++i) {
            if (entry.string[i] >= 0x80) return std::nullopt;  // only plain ASCII names are trusted
            if (entry.string[i] != 0) out += static_cast<char>(entry.string[i]);
        }
    } else {
        return std::nullopt;
    }
    if (out.empty()) return std::nullopt;
    return out;
}

std::vector<std::string> namesOfFace(FT_Face face) {
    std::vector<std::string> names;
    auto add = [&names](std::string name) {
        for (const std::string& known : names) {
            if (equalsIgnoringCase(known, name)) return;
        }
        names.push_back(std::move(name));
    };
    const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName entry;
        if (FT_Get_Sfnt_Name(face, i, &entry) != 0) continue;
        if (entry.name_id != TT_NAME_ID_FONT_FAMILY && entry.name_id != TT_NAME_ID_FULL_NAME &&
            entry.name_id != TT_NAME_ID_TYPOGRAPHIC_FAMILY) {
            continue;
        }
        if (std::optional<std::string> name = decodeName(entry)) add(std::move(*name));
    }
    if (face->family_name && *face->family_name) add(face->family_name);
    return names;
}

// ---------------------------------------------------------------- fonts --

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

// Sets the face to a character (cell) height of `size` pixels: ascender plus
// descender fill the size, as the game expects when it places text by its
// top-left corner and centres numbers on their size.
bool sizeFace(FT_Face face, int size) {
    if (FT_IS_SCALABLE(face)) {
        FT_Size_RequestRec request{};
        request.type = FT_SIZE_REQUEST_TYPE_CELL;
        request.height = static_cast<FT_Long>(size) * 64;
        if (FT_Request_Size(face, &request) == 0) return true;
        request.type = FT_SIZE_REQUEST_TYPE_NOMINAL;
        return FT_Request_Size(face, &request) == 0;
    }
    // A bitmap-only face: take the strike nearest to the size.
    if (face->num_fixed_sizes <= 0) return false;
    int best = 0;
    for (int i = 1; i < face->num_fixed_sizes; ++i) {
        if (std::abs(face->available_sizes[i].height - size) < std::abs(face->available_sizes[best].height - size)) {
            best = i;
        }
    }
    return FT_Select_Size(face, best) == 0;
}

std::unique_ptr<SizedFace> openSizedFace(const FaceSource& source, int size, bool italic) {
    auto sized = std::make_unique<SizedFace>();
    sized->keepAlive = source.memory;
    sized->face = openFace(source);
    if (!sized->face) return nullptr;
    FT_Select_Charmap(sized->face, FT_ENCODING_UNICODE);  // keep the face's own choice when it has none
    if (!sizeFace(sized->face, size)) return nullptr;
    if (italic) {
        FT_Matrix shear{1 << 16, 0x3666, 0, 1 << 16};  // about 12 degrees of slant
        FT_Set_Transform(sized->face, &shear, nullptr);
    }
    sized->baseline = (sized->face->size->metrics.ascender + 32) & ~63;
    return sized;
}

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

uint64_t nextFontId() {
    static uint64_t id = 0;
    return ++id;
}

std::unique_ptr<Font> makeFont(const char* faceName, int size, int type, int edgeSize, bool italic) {
    if (size <= 0 || size > kMaxFontSize || type < 0) return nullptr;
    std::optional<FaceSource> source = findFace(faceName);
    if (!source) return nullptr;
    auto font = std::make_unique<Font>();
    font->own = openSizedFace(*source, size, italic);
    if (!font->own) return nullptr;
    font->id = nextFontId();
    font->size = size;
    font->type = type;
    font->edge = (type & kFontTypeEdge) ? std::clamp(edgeSize <= 0 ? 1 : edgeSize, 1, kMaxEdgeSize) : 0;
    font->italic = italic;
    font->usesDefaultFace = !faceName || !*faceName;
    return font;
}

const GlyphInfo& glyphFor(Font& font, char32_t cp) {
    auto it = font.glyphs.find(cp);
    if (it != font.glyphs.end()) return it->second;
    GlyphInfo info;
    if (!isControl(cp)) {
        info.index = FT_Get_Char_Index(font.own->face, cp);
        if (info.index == 0 && !font.usesDefaultFace) {
            if (!font.standInTried) {
                font.standInTried = true;
                if (const FaceSource* source = defaultFaceSource()) {
                    font.standIn = openSizedFace(*source, font.size, font.italic);
                }
            }
            if (font.standIn) {
                const FT_UInt index = FT_Get_Char_Index(font.standIn->face, cp);
                if (index != 0) {
                    info.which = 1;
                    info.index = index;
                }
            }
        }
        // A character that no face has shows the own face's missing-glyph box.
        if (FT_Load_Glyph(font.face(info.which)->face, info.index, font.loadFlags()) == 0) {
            info.advance = font.face(info.which)->face->glyph->advance.x;
        }
    }
    return font.glyphs.emplace(cp, info).first->second;
}

struct PlacedGlyph {
    const GlyphInfo* glyph;
    FT_Pos penX;  // 1/64 pixel
};

// Lays out `text` on one line; returns the advance in 1/64 pixel.
FT_Pos layout(Font& font, std::string_view text, std::vector<PlacedGlyph>* placed) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    FT_Pos pen = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t cp;
        const std::size_t length = decodeUtf8(bytes, text.size(), i, cp);
        if (length == 0) break;
        i += length;
        const GlyphInfo& glyph = glyphFor(font, cp);
        if (placed && !isControl(cp)) placed->push_back({&glyph, pen});
        pen += glyph.advance;
    }
    return pen;
}

int widthOf(Font& font, std::string_view text) {
    const FT_Pos advance = layout(font, text, nullptr);
    if (advance <= 0) return 0;
    return static_cast<int>((advance + 32) >> 6) + 2 * font.edge;
}

// ------------------------------------------------------------ rendering --

struct TextImage {
    std::vector<uint32_t> pixels;  // 0xAARRGGBB, straight alpha
    int width = 0;
    int height = 0;
    int left = 0;  // offset of the picture from the text's top-left corner
    int top = 0;
};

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

// ----------------------------------------------------------------- cache --

struct CachedText {
    std::string key;
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
    std::size_t bytes = 0;
};

class TextCache {
public:
    CachedText* find(const std::string& key) {
        auto it = index_.find(key);
        if (it == index_.end()) return nullptr;
        entries_.splice(entries_.begin(), entries_, it->second);
        return &*it->second;
    }

    CachedText* add(CachedText entry) {
        bytes_ += entry.bytes;
        entries_.push_front(std::move(entry));
        index_[entries_.front().key] = entries_.begin();
        // Keep the newest entry even when it alone is over the budget.
        while (entries_.size() > 1 && (entries_.size() > kCacheEntries || bytes_ > kCacheBytes)) {
            dropLast();
        }
        return &entries_.front();
    }

    template <class Predicate>
    void dropIf(Predicate predicate) {
        for (auto it = entries_.begin(); it != entries_.end();) {
            if (predicate(*it)) {
                auto victim = it++;
                drop(victim);
            } else {
                ++it;
            }
        }
    }

    void clear() {
        while (!entries_.empty()) dropLast();
    }

    int size() const { return static_cast<int>(entries_.size()); }

private:
    void dropLast() { drop(std::prev(entries_.end())); }
    void drop(std::list<CachedText>::iterator it) {
        if (it->texture) SDL_DestroyTexture(it->texture);
        bytes_ -= it->bytes;
        index_.erase(it->key);
        entries_.erase(it);
    }

    std::list<CachedText> entries_;
    std::unordered_map<std::string, std::list<CachedText>::iterator> index_;
    std::size_t bytes_ = 0;
};

TextCache& textCache() {
    static TextCache cache;
    return cache;
}

std::string cacheKey(const Font& font, std::string_view text, Colour colour, Colour edgeColour) {
    std::string key;
    key.reserve(16 + text.size());
    key.append(reinterpret_cast<const char*>(&font.id), sizeof font.id);
    key.append(reinterpret_cast<const char*>(&colour), sizeof colour);
    // Fonts without an edge look the same whatever edge colour is passed.
    const Colour edge = font.edge > 0 ? edgeColour : 0;
    key.append(reinterpret_cast<const char*>(&edge), sizeof edge);
    key.append(text);
    return key;
}

int maxTextureWidth(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) == 0 && info.max_texture_width > 0) {
        return std::min(kMaxTextPixels, info.max_texture_width);
    }
    return kMaxTextPixels;
}

int drawWith(Font* font, int x, int y, const char* text, Colour colour, Colour edgeColour) {
    if (!font || !text) return -1;
    SDL_Renderer* renderer = detail::renderer();
    if (!renderer) return -1;
    const std::string_view span(text);
    if (span.empty()) return 0;

    const std::string key = cacheKey(*font, span, colour & 0xFFFFFF, edgeColour & 0xFFFFFF);
    TextCache& cache = textCache();
    CachedText* entry = cache.find(key);
    if (!entry) {
        TextImage image = renderText(*font, span, colour, edgeColour, maxTextureWidth(renderer));
        CachedText fresh;
        fresh.key = key;
        if (image.width > 0 && image.height > 0) {
            fresh.texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                              image.width, image.height);
            if (!fresh.texture) return -1;
            SDL_UpdateTexture(fresh.texture, nullptr, image.pixels.data(), image.width * 4);
            SDL_SetTextureBlendMode(fresh.texture, SDL_BLENDMODE_BLEND);
            fresh.width = image.width;
            fresh.height = image.height;
            fresh.left = image.left;
            fresh.top = image.top;
            fresh.bytes = image.pixels.size() * 4;
        }
        // A text that shows nothing (spaces only) is cached as such.
        entry = cache.add(std::move(fresh));
    }
    if (!entry->texture) return 0;
    const SDL_FRect dst{static_cast<float>(x + entry->left), static_cast<float>(y + entry->top),
                        static_cast<float>(entry->width), static_cast<float>(entry->height)};
    detail::drawTextureBlended(entry->texture, nullptr, dst);
    return 0;
}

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
    const uint64_t id = gone->id;
    textCache().dropIf([id](const CachedText& entry) {
        uint64_t entryId;
        std::memcpy(&entryId, entry.key.data(), sizeof entryId);
        return entryId == id;
    });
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
    textCache().clear();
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

long long textRasterisationCount() { return rasterisations; }

void clearTextCache() { textCache().clear(); }

int textCacheSize() { return textCache().size(); }

}  // namespace detail
}  // namespace platform
