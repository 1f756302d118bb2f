// What a written frame keeps of the input's description, where its format has a place for it.
#pragma once

#include <optional>
#include <string>

namespace afterglaze::cli {

struct StillMetadata {
    std::optional<float> pixelAspect;
    std::optional<float> xResolution;
    std::optional<float> yResolution;
    std::string resolutionUnit;  // "in", "cm" or empty
    friend bool operator==(const StillMetadata&, const StillMetadata&) = default;
};

}  // namespace afterglaze::cli
