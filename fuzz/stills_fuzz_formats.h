// The extensions the still-reading target tries, picked by an input's first byte.
#pragma once

#include <cstdint>
#include <iterator>

namespace afterglaze::fuzz {

inline constexpr const char* kStillExtensions[] = {".tif", ".exr", ".dpx", ".tga", ".jpg"};

inline const char* ExtensionFor(uint8_t selector) {
    return kStillExtensions[selector % std::size(kStillExtensions)];
}

}  // namespace afterglaze::fuzz
