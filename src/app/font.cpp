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
    // A missing, empty or unreadable file is a failed registration: nothing
    // is read from a failed open. The file is opened once and read whole.
    std::vector<uint8_t> buffer;
    if (!platform::readWholeFile(path, buffer) || buffer.empty()) return false;
    // The text module keeps its own copy of the face data.
    return platform::registerFontFromMemory(buffer.data(), buffer.size()) > 0;
}
