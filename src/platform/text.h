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

// face nullptr (or "") means the default face; other names are looked up
// among the faces registered from memory, then among the system's fonts (by
// family or full name, ignoring ASCII case). size is the character height in
// pixels (1 to 1024): ascender plus descender fill it. The face's own weight
// is always used (thickness is accepted for the callers' sake) and charset is
// ignored: texts are UTF-8. edgeSize -1 (or 0) means an edge 1 pixel wide; at
// most 16. Characters the face lacks are drawn with the default face.
// Returns a font handle or -1 (unknown face or bad size included).
int createFont(const char* face, int size, int thickness, int type, int charset = -1, int edgeSize = -1,
               bool italic = false);
int deleteFont(int font);
// The size the font was made with, or -1.
int fontSize(int font);

// Makes the faces in a TrueType / OpenType file held in memory available to
// createFont under their family names. Returns the number of faces
// registered, 0 on failure.
int registerFontFromMemory(const void* data, std::size_t bytes);

// The default font starts (and starts again after kitEnd) at size 16,
// anti-aliased. The setters return 0, or -1 for a size outside 1 to 1024 or a
// negative type, keeping the setting as it was.
int setDefaultFontSize(int size);
int setDefaultFontType(int type);
int defaultFontSize();
int defaultFontType();

// Width in pixels of the first `bytes` bytes of text (cut back to a whole
// character; a negative count or one past the terminator means the whole
// text), with the default font or a font handle; -1 for a bad font. An
// outlined font's width includes its edge on both sides, as drawn.
int stringWidth(const char* text, int bytes);
int stringWidthWithFont(const char* text, int bytes, int font);

// Top-left corner at (x, y) (the edge included), in the current blend mode
// and drawing area. The edge colour is used by outlined fonts. 0 on success,
// -1 for a bad font or before the kit has started.
int drawString(int x, int y, const char* text, Colour colour, Colour edgeColour = 0);
int drawStringWithFont(int x, int y, const char* text, Colour colour, int font, Colour edgeColour = 0);
int drawFormat(int x, int y, Colour colour, const char* format, ...) __attribute__((format(printf, 4, 5)));
int drawFormatWithFont(int x, int y, Colour colour, int font, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

}  // namespace platform
