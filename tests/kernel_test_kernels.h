// The six Classic kernels as the tests name and call them.
#pragma once

#include "hostapi/pf_effect_api.h"
#include "render/classic_kernels.h"

// Lets the kernel tests loop over kernels, pixel depths and instruction sets and call each
// combination through one function type. KernelFor picks the function for a kernel and pixel type,
// AmountOf makes its amount argument, and Depth and the name helpers supply limits and labels. The
// comparisons stand in the global namespace beside the pixel types, where argument-dependent
// lookup finds them from inside any namespace.
inline bool operator==(const PF_Pixel8& a, const PF_Pixel8& b) {
    return a.alpha == b.alpha && a.red == b.red && a.green == b.green && a.blue == b.blue;
}
inline bool operator==(const PF_Pixel16& a, const PF_Pixel16& b) {
    return a.alpha == b.alpha && a.red == b.red && a.green == b.green && a.blue == b.blue;
}

namespace afterglaze::testing {

// A new kernel also needs an entry in kAllKernels, which is written by hand, and a case in both
// KernelName and KernelFor.
enum class Kernel { kBlend, kCompositeOver, kCompositeUnder };
inline constexpr Kernel kAllKernels[] = {Kernel::kBlend, Kernel::kCompositeOver,
                                         Kernel::kCompositeUnder};

inline const char* KernelName(Kernel kernel) {
    switch (kernel) {
        case Kernel::kBlend:
            return "Blend";
        case Kernel::kCompositeOver:
            return "CompositeOver";
        case Kernel::kCompositeUnder:
            return "CompositeUnder";
    }
    return "?";
}

// Declared without a body, so using a pixel type other than the two below does not compile.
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
    // 49152 gives 0.75. Every V in the range fits a float's 24-bit significand, so the narrowing
    // loses nothing.
    return static_cast<float>(static_cast<double>(v) / 65536.0);
}

using KernelFunction = void (*)(const PF_EffectWorld&, PF_EffectWorld&, PF_EffectWorld&, float,
                                KernelIsa);

template <typename Pixel>
KernelFunction KernelFor(Kernel kernel) {
    // Depth is told by pixel size alone; a type of any other size gets the 8-bit kernels.
    const bool deep = sizeof(Pixel) == sizeof(PF_Pixel16);
    switch (kernel) {
        case Kernel::kBlend:
            return deep ? KernelFunction{BlendClassic16On} : KernelFunction{BlendClassic8On};
        case Kernel::kCompositeOver:
            return deep ? KernelFunction{CompositeOverClassic16On}
                        : KernelFunction{CompositeOverClassic8On};
        case Kernel::kCompositeUnder:
            return deep ? KernelFunction{CompositeUnderClassic16On}
                        : KernelFunction{CompositeUnderClassic8On};
    }
    return nullptr;
}

// Every instruction set a kernel may come in; not every build and CPU supports each.
inline constexpr KernelIsa kAllIsas[] = {KernelIsa::kScalar, KernelIsa::kAvx2};

}  // namespace afterglaze::testing
