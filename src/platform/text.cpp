// Placeholder until the text module lands: every font operation fails.
#include "platform/text.h"

#include "platform/detail/modules.h"

namespace platform {
int createFont(const char*, int, int, int, int, int, bool) { return -1; }
int deleteFont(int) { return -1; }
int fontSize(int) { return -1; }
int registerFontFromMemory(const void*, std::size_t) { return 0; }
int setDefaultFontSize(int) { return 0; }
int setDefaultFontType(int) { return 0; }
int defaultFontSize() { return 16; }
int defaultFontType() { return 0; }
int stringWidth(const char*, int) { return 0; }
int stringWidthWithFont(const char*, int, int) { return -1; }
int drawString(int, int, const char*, Colour, Colour) { return -1; }
int drawStringWithFont(int, int, const char*, Colour, int, Colour) { return -1; }
int drawFormat(int, int, Colour, const char*, ...) { return -1; }
int drawFormatWithFont(int, int, Colour, int, const char*, ...) { return -1; }
namespace detail {
void startText() {}
void endText() {}
int releaseFontHandle(int) { return -1; }
}  // namespace detail
}  // namespace platform
