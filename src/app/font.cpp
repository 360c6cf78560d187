#include "app/font.h"

#include <cstdint>
#include <vector>

#include "platform/files.h"
#include "platform/kit.h"
#include "platform/text.h"

namespace {

// Outlined, anti-aliased, drawn at four times the size and reduced.
constexpr int kFontType = 19;
constexpr const char* kPrivateFontPath = "dat/font/mid-childa_R.ttf";
constexpr const char* kPrivateFace = "MID-CHILDA_Regular";

}  // namespace

Font::Font() {
    for (int size : {12, 16, 32, 64}) handles.push_back(platform::createFont(nullptr, size, 0, kFontType));
    int privateFont = -1;
    if (registerPrivateFont(kPrivateFontPath)) {
        privateFont = platform::createFont(kPrivateFace, 72, 0, kFontType);
    } else {
        platform::showMessageBox("フォント読込失敗", "");
    }
    handles.push_back(privateFont);
}

bool Font::registerPrivateFont(const char* path) {
    // A missing or unreadable file is a failed registration: nothing is
    // allocated for it and nothing is read from a failed open.
    const int64_t size = platform::fileSize(path);
    if (size <= 0) return false;
    const int file = platform::fileOpen(path);
    if (file == 0) return false;
    std::vector<uint8_t> buffer(static_cast<std::size_t>(size));
    const std::size_t read = platform::fileRead(buffer.data(), buffer.size(), file);
    platform::fileClose(file);
    if (read != buffer.size()) return false;
    // The text module keeps its own copy of the face data.
    return platform::registerFontFromMemory(buffer.data(), buffer.size()) > 0;
}
