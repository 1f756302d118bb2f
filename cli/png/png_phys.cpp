#include "cli/png/png_phys.h"

#include <cmath>

namespace afterglaze::cli {
namespace {

constexpr double kMetresPerInch = 0.0254;
// A pHYs value is a PNG four-byte unsigned integer, which may not exceed 2^31 - 1.
constexpr double kLargest = 2147483647.0;

std::optional<uint32_t> PhysValue(double perUnit) {
    const double rounded = std::round(perUnit);
    if (!(rounded >= 1 && rounded <= kLargest)) return std::nullopt;  // NaN fails too
    return uint32_t(rounded);
}

std::optional<double> PerMetre(float resolution, const std::string& unit) {
    if (unit == "in" || unit == "inch") return resolution / kMetresPerInch;
    if (unit == "cm") return resolution * 100.0;
    return std::nullopt;
}

// The aspect as the smallest whole-number ratio that reads back as the same float (10:11
// for 0.9090909), so that a written and read pHYs gives the aspect it was written from.
std::optional<PngPhys> RatioFor(float aspect) {
    if (!(aspect > 0 && aspect < 1e6f) || aspect == 1.0f) return std::nullopt;
    constexpr uint32_t kMostAcross = 100000;
    for (uint32_t across = 1; across <= kMostAcross; ++across) {
        const auto down = PhysValue(double(aspect) * across);
        if (down && float(double(*down) / across) == aspect) return PngPhys{across, *down, false};
    }
    const auto down = PhysValue(double(aspect) * kMostAcross);
    if (!down) return std::nullopt;
    return PngPhys{kMostAcross, *down, false};
}

}  // namespace

std::optional<PngPhys> PhysFor(const StillMetadata& metadata) {
    // A resolution of one direction only holds for both.
    const std::optional<float> across =
        metadata.xResolution ? metadata.xResolution : metadata.yResolution;
    const std::optional<float> down =
        metadata.yResolution ? metadata.yResolution : metadata.xResolution;
    if (across) {
        const auto acrossPerMetre = PerMetre(*across, metadata.resolutionUnit);
        const auto downPerMetre = PerMetre(*down, metadata.resolutionUnit);
        if (acrossPerMetre && downPerMetre) {
            const auto x = PhysValue(*acrossPerMetre);
            const auto y = PhysValue(*downPerMetre);
            if (x && y) return PngPhys{*x, *y, true};
        }
    }
    if (metadata.pixelAspect) return RatioFor(*metadata.pixelAspect);
    // A resolution of no unit is a ratio too.
    if (across && *across > 0) return RatioFor(*down / *across);
    return std::nullopt;
}

StillMetadata MetadataFor(const PngPhys& phys) {
    StillMetadata metadata;
    if (phys.across == 0 || phys.down == 0) return metadata;
    const float aspect = float(double(phys.down) / phys.across);
    if (aspect != 1.0f) metadata.pixelAspect = aspect;
    if (phys.perMetre) {
        metadata.xResolution = float(phys.across * kMetresPerInch);
        metadata.yResolution = float(phys.down * kMetresPerInch);
        metadata.resolutionUnit = "in";
    }
    return metadata;
}

}  // namespace afterglaze::cli
