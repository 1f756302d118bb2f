// GoogleTest support for the kernel tests: pixel printing and comparison, tests run once per
// instruction set, and uniformly filled worlds.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/render/kernel_test_kernels.h"
#include "tests/render/kernel_test_world.h"

inline void PrintTo(const PF_Pixel8& p, std::ostream* os) {
    *os << "(" << int(p.alpha) << ", " << int(p.red) << ", " << int(p.green) << ", " << int(p.blue)
        << ")";
}
inline void PrintTo(const PF_Pixel16& p, std::ostream* os) {
    *os << "(" << p.alpha << ", " << p.red << ", " << p.green << ", " << p.blue << ")";
}

namespace afterglaze::testing {

// Row-major pixels of two worlds of the given width agree; a failure names the first pixel
// that differs.
template <typename Pixel>
::testing::AssertionResult SamePixels(const std::vector<Pixel>& actual,
                                      const std::vector<Pixel>& expected, A_long width) {
    if (actual.size() != expected.size()) {
        return ::testing::AssertionFailure()
               << actual.size() << " pixels, expected " << expected.size();
    }
    for (size_t i = 0; i < actual.size(); ++i) {
        if (!(actual[i] == expected[i])) {
            return ::testing::AssertionFailure()
                   << "pixel (" << i % width << ", " << i / width << ") is "
                   << ::testing::PrintToString(actual[i]) << ", expected "
                   << ::testing::PrintToString(expected[i]);
        }
    }
    return ::testing::AssertionSuccess();
}

// A parameterised test run once per instruction set.
template <typename Param>
class PerIsa : public ::testing::TestWithParam<std::tuple<Param, KernelIsa>> {
  protected:
    void SetUp() override {
        if (!KernelIsaSupported(isa())) {
            GTEST_SKIP() << "no " << KernelIsaName(isa())
                         << " kernels in this build or on this CPU";
        }
    }
    const Param& param() const { return std::get<0>(this->GetParam()); }
    KernelIsa isa() const { return std::get<1>(this->GetParam()); }
};

// One pixel depth on one instruction set, for typed tests run on every combination.
template <typename PixelType, KernelIsa kIsa>
struct Config {
    using Pixel = PixelType;
    static constexpr KernelIsa isa = kIsa;
};

using Configs =
    ::testing::Types<Config<PF_Pixel8, KernelIsa::kScalar>, Config<PF_Pixel8, KernelIsa::kAvx2>,
                     Config<PF_Pixel16, KernelIsa::kScalar>, Config<PF_Pixel16, KernelIsa::kAvx2>>;

// Test names "<depth>_<isa>" for typed tests over Configs.
struct ConfigName {
    template <typename C>
    static std::string GetName(int) {
        return std::string(Depth<typename C::Pixel>::kName) + "_" + KernelIsaName(C::isa);
    }
};

// The fixture of a typed test over Configs: skipped where the build or CPU lacks the isa.
template <typename C>
class OnEachConfig : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!KernelIsaSupported(C::isa)) {
            GTEST_SKIP() << "no " << KernelIsaName(C::isa)
                         << " kernels in this build or on this CPU";
        }
    }
};

// Test names "<name>_<isa>" for PerIsa tests; name(param) gives the first part.
template <typename Param, typename Name>
auto IsaTestName(Name name) {
    return [name](const ::testing::TestParamInfo<std::tuple<Param, KernelIsa>>& info) {
        std::string result = name(std::get<0>(info.param));
        result += '_';
        result += KernelIsaName(std::get<1>(info.param));
        return result;
    };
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

    void Run(ClassicMode kernel, int v, KernelIsa isa) {
        RunClassicKernel(kernel, input_.world(), accum_.world(), output_.world(), AmountOf(v), isa);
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
