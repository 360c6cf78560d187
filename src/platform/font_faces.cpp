// Faces by name: those registered from memory first, then the system's
// fonts through fontconfig (by family or full name), and the default face,
// one that shows the game's Japanese texts.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "archive/codepage.h"
#include "platform/detail/text_parts.h"

namespace platform::detail {
namespace {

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

}  // namespace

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

// Faces registered from memory stay registered for the life of the process.
std::vector<RegisteredFace>& registeredFaces() {
    static std::vector<RegisteredFace> faces;
    return faces;
}

namespace {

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

}  // namespace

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

namespace {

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

}  // namespace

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

}  // namespace platform::detail
