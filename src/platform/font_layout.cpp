// Fonts: a face opened at a character height, with the default face standing
// in for characters the font's own face lacks, and text laid out on one line
// (pen positions in 1/64 pixel).
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/detail/text_parts.h"

namespace platform::detail {
namespace {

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

uint64_t nextFontId() {
    static uint64_t id = 0;
    return ++id;
}

}  // namespace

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

namespace {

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

}  // namespace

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

}  // namespace platform::detail
