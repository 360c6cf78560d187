// Fonts and text drawing. Texts are UTF-8. The default font draws with the
// default face (one that shows Japanese, found among the system's fonts) at
// the default size and type; other fonts are made by face name. Rendered
// strings are cached, so drawing the same text every frame is cheap.
#pragma once

#include <cstddef>

#include "platform/graphics.h"

namespace platform {

// Font type bits: an outline (edge) around every glyph, anti-aliasing.
constexpr int kFontTypeEdge = 0x01;
constexpr int kFontTypeAntialias = 0x02;

// face nullptr (or "") means the default face. size is the character height
// in pixels; thickness 0 leaves the weight to the face; edgeSize -1 means an
// edge 1 pixel wide. Returns a font handle or -1 (unknown face included).
int createFont(const char* face, int size, int thickness, int type, int charset = -1, int edgeSize = -1,
               bool italic = false);
int deleteFont(int font);
// The size the font was made with, or -1.
int fontSize(int font);

// Makes the faces in a TrueType / OpenType file held in memory available to
// createFont under their family names. Returns the number of faces
// registered, 0 on failure.
int registerFontFromMemory(const void* data, std::size_t bytes);

int setDefaultFontSize(int size);
int setDefaultFontType(int type);
int defaultFontSize();
int defaultFontType();

// Width in pixels of the first `bytes` bytes of text (cut back to a whole
// character), with the default font or a font handle; -1 for a bad font.
int stringWidth(const char* text, int bytes);
int stringWidthWithFont(const char* text, int bytes, int font);

// Top-left corner at (x, y). The edge colour is used by outlined fonts.
int drawString(int x, int y, const char* text, Colour colour, Colour edgeColour = 0);
int drawStringWithFont(int x, int y, const char* text, Colour colour, int font, Colour edgeColour = 0);
int drawFormat(int x, int y, Colour colour, const char* format, ...) __attribute__((format(printf, 4, 5)));
int drawFormatWithFont(int x, int y, Colour colour, int font, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

}  // namespace platform
