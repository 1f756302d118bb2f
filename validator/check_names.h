// The validator's checks by name, in the order they run, each with the level from which a run
// of that level includes it. `--checks` and the log use these names.
#pragma once

#include <array>
#include <string_view>

namespace afterglaze::validator {

struct CheckName {
    std::string_view name;
    int level;
};

inline constexpr std::array<CheckName, 7> kCheckNames = {{
    {"identity", 1},
    {"lifecycle", 1},
    {"odd hosts", 1},
    {"setup failures", 2},
    {"failure points", 2},
    {"random sequences", 1},
    {"protocol breaks", 3},
}};

}  // namespace afterglaze::validator
