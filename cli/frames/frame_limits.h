// Limits every frame the tool reads or makes keeps to, whatever its format.
#pragma once

namespace afterglaze::cli {

// The largest image the tool accepts, so that a hostile header cannot ask for unbounded memory.
inline constexpr long long kMaxPixels = 1LL << 28;

}  // namespace afterglaze::cli
