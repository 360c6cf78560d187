// Text of archive names: UTF-8 (the game's own paths) to and from UTF-16 (the
// file layer's wide text), and UTF-16 to and from the code page an archive
// keeps its names in, plus walking such names character by character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace archive {

// Lossless for any byte string: a byte that is not part of valid UTF-8
// travels as the unit 0xDC00 + byte and comes back unchanged, so a file name
// that is no UTF-8 still reaches the disk as it is.
std::u16string utf8ToUtf16(std::string_view text);
std::string utf16ToUtf8(std::u16string_view text);

// Conversions for the code pages of archive names (932, 936, 949, 950, 1200,
// 1201, 1252, 32764, 32766, 32767, 65001). false when some character has no
// place in the target.
bool utf16ToCodePage(int codePage, std::u16string_view text, std::string& out);
bool codePageToUtf16(int codePage, std::string_view text, std::u16string& out);

// Bytes of one code unit: 2 in UTF-16, 4 in UTF-32, else 1; a zero unit ends
// a name.
std::size_t codePageUnitSize(int codePage);
// Length in bytes of the character at `p`, 1 to `available` (a character cut
// by the end of the text takes what is left).
std::size_t codePageCharLength(int codePage, const uint8_t* p, std::size_t available);
// The character's code when it is a plain ASCII character (one byte, or one
// unit in UTF-16 and UTF-32), else -1. Separators and the letters a-z are
// only ever recognised this way, so a trail byte 0x5C is no separator.
int codePageAsciiCode(int codePage, const uint8_t* p, std::size_t length);
// Writes the ASCII character `code` in the code page; returns its bytes.
std::size_t codePageWriteAscii(int codePage, int code, uint8_t* out);

}  // namespace archive
