// Reads one named section out of a 64-bit little-endian ELF file, the way the native module
// carries its PiPL: a section named ".pipl".
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace afterglaze::refhost {

// The section's bytes; nullopt when the file has no such section. Throws HostError when the
// bytes are not a 64-bit little-endian ELF file or its section table runs past the end.
std::optional<std::vector<unsigned char>> ReadElfSection(const std::vector<unsigned char>& file,
                                                         std::string_view name);

}  // namespace afterglaze::refhost
