// UTF-8 as the text functions read it: one character at a time, a malformed
// byte standing for U+FFFD, and a byte count that stops at the terminator.
#include <cstring>
#include <string_view>

#include "platform/detail/text_parts.h"

namespace platform::detail {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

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

}  // namespace platform::detail
