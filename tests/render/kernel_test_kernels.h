// The Classic kernels as the tests name them: modes, depths, amounts and instruction sets.
#pragma once

#include "hostapi/pf_effect_api.h"
#include "render/classic_kernels.h"

inline bool operator==(const PF_Pixel8& a, const PF_Pixel8& b) {
    return a.alpha == b.alpha && a.red == b.red && a.green == b.green && a.blue == b.blue;
}
inline bool operator==(const PF_Pixel16& a, const PF_Pixel16& b) {
    return a.alpha == b.alpha && a.red == b.red && a.green == b.green && a.blue == b.blue;
}

namespace afterglaze::testing {

inline const char* KernelName(ClassicMode mode) {
    switch (mode) {
        case ClassicMode::kBlend:
            return "Blend";
        case ClassicMode::kCompositeOver:
            return "CompositeOver";
        case ClassicMode::kCompositeUnder:
            return "CompositeUnder";
    }
    return "?";
}

template <typename Pixel>
struct Depth;
template <>
struct Depth<PF_Pixel8> {
    static constexpr int kMax = PF_MAX_CHAN8;
    static constexpr const char* kName = "8bit";
};
template <>
struct Depth<PF_Pixel16> {
    static constexpr int kMax = PF_MAX_CHAN16;
    static constexpr const char* kName = "16bit";
};

// The amount the render hands the kernels for the Accumulation value V (16.16, 0..65536).
inline float AmountOf(int v) {
    return static_cast<float>(static_cast<double>(v) / 65536.0);
}

// Every instruction set a kernel may come in; not every build and CPU supports each.
inline constexpr KernelIsa kAllIsas[] = {KernelIsa::kScalar, KernelIsa::kAvx2};

}  // namespace afterglaze::testing
