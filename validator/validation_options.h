// What a validation run is asked to do.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace afterglaze::validator {

inline constexpr int kMinLevel = 1;
inline constexpr int kMaxLevel = 3;

struct ValidationOptions {
    std::filesystem::path module;
    // Every pattern, random sequence and random failure follows from it; a run logs it so that
    // any finding can be replayed.
    uint64_t seed = 0;
    double seconds = 10;  // of random sequences
    // 1: identity, lifecycle scenarios, odd hosts, random sequences without host failures.
    // 2: and every failure point of every scenario but the largest, random host failures.
    // 3: and the largest scenario's failure points, more error codes, larger frames, and hosts
    //    that break the protocol.
    int level = 2;
    // Names of the checks to run, whatever the level's own list (check_names.h); empty runs
    // every check of the level. The level still sets how far each goes.
    std::vector<std::string> checks;
};

}  // namespace afterglaze::validator
