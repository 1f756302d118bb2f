#include "reference_host/ansi_callbacks.h"

#include <cstdio>

namespace afterglaze::refhost {

A_long BoundedVsprintf(A_char* buffer, const A_char* format, std::va_list args) {
    if (buffer == nullptr) return 0;
    if (format == nullptr) {
        buffer[0] = '\0';
        return 0;
    }
    const int wanted = std::vsnprintf(buffer, kSprintfBound, format, args);
    if (wanted < 0) {
        buffer[0] = '\0';
        return 0;
    }
    if (wanted < static_cast<int>(kSprintfBound)) return wanted;
    // Not every C runtime terminates a text it had to cut. A short text never touches the last
    // byte, since the buffer may be smaller than the bound.
    buffer[kSprintfBound - 1] = '\0';
    return A_long{kSprintfBound - 1};
}

}  // namespace afterglaze::refhost
