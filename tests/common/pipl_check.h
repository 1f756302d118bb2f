// Checks PiPL bytes against the layout the host expects, property by property. Written apart
// from the code that produces the resource, so that a fault there cannot hide itself here.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace afterglaze::testing {

// Every difference found; empty when the bytes are exactly right.
std::vector<std::string> CheckAfterglazePipl(std::span<const uint8_t> bytes,
                                             std::string_view supportUrl);

}  // namespace afterglaze::testing
