// Whole numbers on a command line: plain digits only, so no sign, space or base prefix ("010"
// is ten, "0x10" is a mistake), and nothing beyond what the type holds.
#pragma once

#include <charconv>
#include <string>

namespace afterglaze::arguments {

template <typename Number>
bool ParseWholeNumber(const std::string& text, Number& value) {
    if (text.empty() || text[0] < '0' || text[0] > '9') return false;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end;
}

}  // namespace afterglaze::arguments
