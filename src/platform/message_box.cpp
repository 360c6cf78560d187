// The modal message box, or its stand-ins for headless runs and tests.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/detail/core.h"
#include "platform/kit.h"

namespace platform {
namespace {

std::function<void(const std::string&, const std::string&)>& handler() {
    static std::function<void(const std::string&, const std::string&)> h;
    return h;
}

void logMessage(const std::string& text, const std::string& caption) {
    std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
}

}  // namespace

void showMessageBox(const char* text, const char* caption) {
    const std::string t = text ? text : "";
    const std::string c = caption ? caption : "";
    if (handler()) {
        handler()(t, c);
        return;
    }
    const char* mode = std::getenv("GAME_MESSAGE_BOX");
    if ((mode && std::strcmp(mode, "log") == 0) || detail::headlessVideo()) {
        logMessage(t, c);
        return;
    }
    // Modal and without an owner: it may come before the window exists.
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, c.c_str(), t.c_str(), nullptr) != 0)
        logMessage(t, c);
}

void setMessageBoxHandler(std::function<void(const std::string& text, const std::string& caption)> h) {
    handler() = std::move(h);
}

}  // namespace platform
