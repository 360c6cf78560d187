// Font files for the text tests: a system TrueType file read into memory,
// optionally with its family renamed so that only a registration from memory
// can make the name known.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace texttest {

inline const char* kBoldFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

inline std::vector<unsigned char> readFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline uint32_t readBig32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Replaces every occurrence of `from` in the font's name table, as ASCII and
// as UTF-16BE, by `to` of the same length. Returns false when the file has
// no name table or the name is not found.
inline bool renameFamily(std::vector<unsigned char>& font, const std::string& from, const std::string& to) {
    if (from.size() != to.size() || font.size() < 12) return false;
    const unsigned tables = (unsigned(font[4]) << 8) | font[5];
    for (unsigned t = 0; t < tables; ++t) {
        const std::size_t record = 12 + 16 * std::size_t(t);
        if (record + 16 > font.size()) return false;
        if (std::memcmp(&font[record], "name", 4) != 0) continue;
        const std::size_t offset = readBig32(&font[record + 8]);
        const std::size_t length = readBig32(&font[record + 12]);
        if (offset + length > font.size()) return false;
        std::string ascii16From, ascii16To;
        for (std::size_t i = 0; i < from.size(); ++i) {
            ascii16From += '\0';
            ascii16From += from[i];
            ascii16To += '\0';
            ascii16To += to[i];
        }
        bool replaced = false;
        for (const auto& [a, b] : {std::pair{from, to}, std::pair{ascii16From, ascii16To}}) {
            for (std::size_t i = offset; i + a.size() <= offset + length; ++i) {
                if (std::memcmp(&font[i], a.data(), a.size()) == 0) {
                    std::memcpy(&font[i], b.data(), b.size());
                    replaced = true;
                }
            }
        }
        return replaced;
    }
    return false;
}

// The bold system face renamed to a family that no system font has. The
// name must be 11 characters long, like the one it replaces; registrations
// last for the process, so each test that checks one uses its own name.
inline const char* kPrivateFamily = "Zqx Private";

inline std::vector<unsigned char> privateFontFile(const std::string& family = kPrivateFamily) {
    std::vector<unsigned char> font = readFile(kBoldFontPath);
    if (!renameFamily(font, "DejaVu Sans", family)) font.clear();
    return font;
}

}  // namespace texttest
