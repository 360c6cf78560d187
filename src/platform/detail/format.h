// printf into a string as long as the result needs, shared by the text
// drawing and the console. Only src/platform includes this.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

namespace platform::detail {

inline std::string formatText(const char* format, va_list args) {
    char buffer[512];
    va_list copy;
    va_copy(copy, args);
    const int needed = std::vsnprintf(buffer, sizeof buffer, format, copy);
    va_end(copy);
    if (needed < 0) return {};
    if (static_cast<std::size_t>(needed) < sizeof buffer) return std::string(buffer, static_cast<std::size_t>(needed));
    std::string out(static_cast<std::size_t>(needed) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<std::size_t>(needed));
    return out;
}

}  // namespace platform::detail
