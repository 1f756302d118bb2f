// The six Classic kernels as the tests name and call them, and pixel comparison and printing.
#pragma once

#include <gtest/gtest.h>

#include <ostream>

#include "hostapi/pf_effect_api.h"
#include "render/classic_kernels.h"
#include "tests/kernel_test_world.h"

inline bool operator==(const PF_Pixel8& a, const PF_Pixel8& b) {
    return a.alpha == b.alpha && a.red == b.red && a.green == b.green && a.blue == b.blue;
}
inline bool operator==(const PF_Pixel16& a, const PF_Pixel16& b) {
    return a.alpha == b.alpha && a.red == b.red && a.green == b.green && a.blue == b.blue;
}
inline void PrintTo(const PF_Pixel8& p, std::ostream* os) {
    *os << "(" << int(p.alpha) << ", " << int(p.red) << ", " << int(p.green) << ", " << int(p.blue)
        << ")";
}
inline void PrintTo(const PF_Pixel16& p, std::ostream* os) {
    *os << "(" << p.alpha << ", " << p.red << ", " << p.green << ", " << p.blue << ")";
}

namespace afterglaze::testing {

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

using KernelFunction = void (*)(const PF_EffectWorld&, PF_EffectWorld&, PF_EffectWorld&, float);

template <typename Pixel>
KernelFunction KernelFor(Kernel kernel) {
    constexpr bool kDeep = sizeof(Pixel) == sizeof(PF_Pixel16);
    switch (kernel) {
        case Kernel::kBlend:
            return kDeep ? BlendClassic16 : BlendClassic8;
        case Kernel::kCompositeOver:
            return kDeep ? CompositeOverClassic16 : CompositeOverClassic8;
        case Kernel::kCompositeUnder:
            return kDeep ? CompositeUnderClassic16 : CompositeUnderClassic8;
    }
    return nullptr;
}

// Input, accumulation and output worlds whose pixels all start alike: one row wide enough for
// whole vectors and a remainder, with padding and guards that must keep their markers.
template <typename Pixel>
class UniformWorlds {
  public:
    static constexpr A_long kWidth = 19;
    static constexpr uint8_t kInputMarker = 0x3C, kAccumMarker = 0x5A, kOutputMarker = 0xC3;

    UniformWorlds(const Pixel& in, const Pixel& acc)
        : input_(Layout(), kInputMarker),
          accum_(Layout(), kAccumMarker),
          output_(Layout(), kOutputMarker) {
        input_.fill(in);
        accum_.fill(acc);
    }

    void Run(Kernel kernel, int v) {
        KernelFor<Pixel>(kernel)(input_.world(), accum_.world(), output_.world(), AmountOf(v));
    }

    // The pixel both the accumulation and the output hold everywhere; a failure names the
    // first disagreeing pixel.
    ::testing::AssertionResult AllEqual(const Pixel& expected) const {
        for (A_long x = 0; x < kWidth; ++x) {
            if (!(accum_.at(x, 0) == expected) || !(output_.at(x, 0) == expected)) {
                return ::testing::AssertionFailure()
                       << "pixel " << x << ": accumulation "
                       << ::testing::PrintToString(accum_.at(x, 0)) << ", output "
                       << ::testing::PrintToString(output_.at(x, 0)) << ", expected "
                       << ::testing::PrintToString(expected);
            }
        }
        if (!input_.marginsHold(kInputMarker) || !accum_.marginsHold(kAccumMarker) ||
            !output_.marginsHold(kOutputMarker)) {
            return ::testing::AssertionFailure() << "a byte outside the pixels was written";
        }
        return ::testing::AssertionSuccess();
    }

    Pixel accum() const { return accum_.at(0, 0); }

  private:
    static WorldLayout Layout() {
        return {kWidth, 1, 3 * static_cast<A_long>(sizeof(Pixel)), false, 0};
    }

    TestWorld<Pixel> input_, accum_, output_;
};

}  // namespace afterglaze::testing
