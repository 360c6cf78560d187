/*
 * Converts archive names between UTF-8, UTF-16 and the code page an archive stores names in, and
 * measures characters in such names. utf8ToUtf16 decodes by hand and carries each byte outside
 * valid UTF-8 as the unit 0xDC00 + byte, which utf16ToUtf8 turns back into that byte. Code-page
 * conversions go through iconv with UTF-16LE as the middle form, except code page 32764, which
 * maps units to bytes by hand. The length, ASCII and writing helpers let callers spot separators
 * and letters without converting a whole name.
 */
#include "archive/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

namespace archive {
namespace {

// A UTF-8 continuation byte has the form 10xxxxxx.
bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Encodes one code point in 1 to 4 bytes; U+00E9 gives 0xC3 0xA9 (0xC0 | 0xE9 >> 6, then 0x80 |
// 0xE9 & 0x3F).
void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// iconv's names for the code pages it knows; 32764 is a table of our own.
const char* iconvName(int codePage) {
    // Any other code page gives null, so both conversions below return false for it.
    switch (codePage) {
        case 932: return "CP932";
        case 936: return "CP936";
        case 949: return "CP949";
        case 950: return "CP950";
        case 1200: return "UTF-16LE";
        case 1201: return "UTF-16BE";
        case 1252: return "CP1252";
        case 32766: return "UTF-32LE";
        case 32767: return "UTF-32BE";
        case 65001: return "UTF-8";
        default: return nullptr;
    }
}

// The single-byte code page 32764 of our own: byte b is the character U+00b,
// so every byte has a character and every character below U+0100 a byte.
constexpr int kOwnSingleByteCodePage = 32764;

// The output buffer holds four bytes per input byte plus 16; the input must be used up in a single
// iconv call, else the conversion fails.
bool convert(const char* from, const char* to, const char* in, std::size_t inBytes, std::string& out) {
    out.clear();
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    std::vector<char> buffer(inBytes * 4 + 16);
    char* inPtr = const_cast<char*>(in);
    std::size_t inLeft = inBytes;
    char* outPtr = buffer.data();
    std::size_t outLeft = buffer.size();
    bool ok = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1) && inLeft == 0;
    // The call with null input writes any closing shift sequence a stateful encoding needs.
    if (ok) ok = iconv(cd, nullptr, nullptr, &outPtr, &outLeft) != static_cast<std::size_t>(-1);
    iconv_close(cd);
    if (!ok) return false;
    out.assign(buffer.data(), static_cast<std::size_t>(outPtr - buffer.data()));
    return true;
}

// Low byte first: 'A' (0x0041) becomes 0x41 0x00.
std::string utf16LeBytes(std::u16string_view text) {
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t u : text) {
        bytes += static_cast<char>(u & 0xFF);
        bytes += static_cast<char>(u >> 8);
    }
    return bytes;
}

// Lead bytes of the double-byte code pages; every other code page is treated as one byte per
// character here.
bool isDoubleByteLead(int codePage, uint8_t b) {
    switch (codePage) {
        case 932: return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        case 936: case 949: case 950: return b >= 0x81 && b <= 0xFE;
        default: return false;
    }
}

}  // namespace

std::u16string utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        uint32_t cp = 0;
        std::size_t len = 0;
        if (b < 0x80) {
            cp = b;
            len = 1;
        } else if (b >= 0xC2 && b <= 0xDF && i + 1 < n && isContinuation(p[i + 1])) {
            cp = ((b & 0x1Fu) << 6) | (p[i + 1] & 0x3Fu);
            len = 2;
        } else if (b >= 0xE0 && b <= 0xEF && i + 2 < n && isContinuation(p[i + 1]) && isContinuation(p[i + 2])) {
            cp = ((b & 0x0Fu) << 12) | ((p[i + 1] & 0x3Fu) << 6) | (p[i + 2] & 0x3Fu);
            len = 3;
            // Overlong three-byte forms (E0 80 80 gives 0) and encoded surrogates are refused.
            if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) len = 0;
        } else if (b >= 0xF0 && b <= 0xF4 && i + 3 < n && isContinuation(p[i + 1]) && isContinuation(p[i + 2]) &&
                   isContinuation(p[i + 3])) {
            cp = ((b & 0x07u) << 18) | ((p[i + 1] & 0x3Fu) << 12) | ((p[i + 2] & 0x3Fu) << 6) | (p[i + 3] & 0x3Fu);
            len = 4;
            // F4 90 80 80 gives 0x110000, past the Unicode range, and is refused.
            if (cp < 0x10000 || cp > 0x10FFFF) len = 0;
        }
        // Only the first byte is carried; following bytes are decoded afresh, so a lone 0xFF
        // becomes the unit 0xDCFF.
        if (len == 0) {
            out += static_cast<char16_t>(0xDC00 + b);
            ++i;
            continue;
        }
        // U+1F600 minus 0x10000 is 0xF600, giving 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 =
        // 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += len;
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            appendUtf8(out, 0x10000 + ((static_cast<uint32_t>(u) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (u >= 0xDC80 && u <= 0xDCFF) {
            out += static_cast<char>(u - 0xDC00);  // a raw byte that was carried through
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            // Any other surrogate without its partner becomes '?', so such text does not come back
            // unchanged.
            out += '?';
        } else {
            appendUtf8(out, u);
        }
    }
    return out;
}

bool utf16ToCodePage(int codePage, std::u16string_view text, std::string& out) {
    // A unit above 0xFF fails the whole conversion and leaves `out` partly filled.
    if (codePage == kOwnSingleByteCodePage) {
        out.clear();
        for (char16_t u : text) {
            if (u > 0xFF) return false;
            out += static_cast<char>(u);
        }
        return true;
    }
    const char* name = iconvName(codePage);
    if (!name) return false;
    const std::string bytes = utf16LeBytes(text);
    return convert("UTF-16LE", name, bytes.data(), bytes.size(), out);
}

bool codePageToUtf16(int codePage, std::string_view text, std::u16string& out) {
    out.clear();
    if (codePage == kOwnSingleByteCodePage) {
        for (char c : text) out += static_cast<char16_t>(static_cast<unsigned char>(c));
        return true;
    }
    const char* name = iconvName(codePage);
    if (!name) return false;
    std::string bytes;
    if (!convert(name, "UTF-16LE", text.data(), text.size(), bytes)) return false;
    // Rebuilds units low byte first; a trailing odd byte would be dropped.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        out += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                     (static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    return true;
}

std::size_t codePageUnitSize(int codePage) {
    switch (codePage) {
        case 1200: case 1201: return 2;
        case 32766: case 32767: return 4;
        default: return 1;
    }
}

// The length comes from the first unit alone: UTF-8 is judged by its lead byte and continuations
// are not checked.
std::size_t codePageCharLength(int codePage, const uint8_t* p, std::size_t available) {
    if (available == 0) return 0;
    std::size_t length = 1;
    switch (codePage) {
        case 1200: case 1201: {
            length = 2;
            if (available >= 2) {
                const unsigned unit = codePage == 1200 ? (p[0] | (p[1] << 8)) : ((p[0] << 8) | p[1]);
                // A high surrogate starts a four-byte pair; for 1201 the first byte is the high
                // half of the unit.
                if (unit >= 0xD800 && unit <= 0xDBFF) length = 4;
            }
            break;
        }
        case 32766: case 32767: length = 4; break;
        case 65001: {
            const uint8_t b = p[0];
            length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
            break;
        }
        default: length = isDoubleByteLead(codePage, p[0]) ? 2 : 1; break;
    }
    // A character cut by the end is clamped: lead byte 0xE3 with 2 bytes left gives 2.
    return length < available ? length : available;
}

// ASCII only when the character is a single unit whose other bytes are zero; in 932 a trail byte
// 0x5C lies inside a length-2 character and gives -1.
int codePageAsciiCode(int codePage, const uint8_t* p, std::size_t length) {
    switch (codePage) {
        case 1200: return length == 2 && p[1] == 0 && p[0] < 0x80 ? p[0] : -1;
        case 1201: return length == 2 && p[0] == 0 && p[1] < 0x80 ? p[1] : -1;
        case 32766: return length == 4 && p[1] == 0 && p[2] == 0 && p[3] == 0 && p[0] < 0x80 ? p[0] : -1;
        case 32767: return length == 4 && p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] < 0x80 ? p[3] : -1;
        default: return length == 1 && p[0] < 0x80 ? p[0] : -1;
    }
}

// `out` needs room for up to four bytes; the count written is returned.
std::size_t codePageWriteAscii(int codePage, int code, uint8_t* out) {
    const uint8_t c = static_cast<uint8_t>(code);
    switch (codePage) {
        case 1200: out[0] = c; out[1] = 0; return 2;
        case 1201: out[0] = 0; out[1] = c; return 2;
        case 32766: out[0] = c; out[1] = out[2] = out[3] = 0; return 4;
        case 32767: out[0] = out[1] = out[2] = 0; out[3] = c; return 4;
        default: out[0] = c; return 1;
    }
}

}  // namespace archive
