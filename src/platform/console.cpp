// The on-screen console: text printed by the game, shown at the top left of
// every presented frame.
#include <cstdarg>
#include <cstdio>
#include <deque>

#include "platform/detail/core.h"
#include "platform/detail/format.h"
#include "platform/graphics.h"
#include "platform/kit.h"
#include "platform/text.h"

namespace platform {
namespace {

// Older lines scroll away; more than a screenful is never shown anyway.
constexpr std::size_t kMaxLines = 256;
constexpr int kConsoleFontSize = 16;
constexpr int kLineHeight = 18;

struct Console {
    std::deque<std::string> lines;
    bool lineOpen = false;  // the last line has no newline yet: later text joins it
    int font = -1;
    bool fontTried = false;
};

Console& console() {
    static Console c;
    return c;
}

void append(const std::string& text) {
    Console& c = console();
    if (text.empty()) return;
    std::size_t start = 0;
    for (;;) {
        const std::size_t newline = text.find('\n', start);
        if (!c.lineOpen) {
            c.lines.emplace_back();
            c.lineOpen = true;
        }
        c.lines.back() += text.substr(start, newline == std::string::npos ? std::string::npos : newline - start);
        if (newline == std::string::npos) break;
        c.lineOpen = false;
        start = newline + 1;
        if (start == text.size()) break;
    }
    while (c.lines.size() > kMaxLines) c.lines.pop_front();
}

}  // namespace

void consolePrintf(const char* format, ...) {
    if (!format) return;
    va_list args;
    va_start(args, format);
    append(detail::formatText(format, args));
    va_end(args);
}

std::vector<std::string> consoleLines() { return {console().lines.begin(), console().lines.end()}; }

namespace detail {

void drawConsole() {
    Console& c = console();
    if (c.lines.empty()) return;
    if (c.font == -1 && !c.fontTried) {
        c.fontTried = true;
        c.font = createFont(nullptr, kConsoleFontSize, 0, kFontTypeEdge | kFontTypeAntialias);
    }
    if (c.font == -1) return;
    const SavedDrawState saved = saveDrawState();
    resetDrawState();
    const std::size_t visible = static_cast<std::size_t>(kSurfaceHeight / kLineHeight);
    const std::size_t first = c.lines.size() > visible ? c.lines.size() - visible : 0;
    int y = 0;
    for (std::size_t i = first; i < c.lines.size(); ++i, y += kLineHeight) {
        if (!c.lines[i].empty())
            drawStringWithFont(0, y, c.lines[i].c_str(), makeColour(255, 255, 255), c.font, makeColour(0, 0, 0));
    }
    restoreDrawState(saved);
}

void endConsole() {
    Console& c = console();
    // The text module frees its fonts when it ends; the handle just goes.
    c.font = -1;
    c.fontTried = false;
    c.lines.clear();
    c.lineOpen = false;
}

}  // namespace detail
}  // namespace platform
