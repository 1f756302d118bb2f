// The vector Classic kernels against the scalar ones, as a plain program for builds without
// GoogleTest (the Windows build, run under Wine): the Windows calling convention and stack
// alignment differ from the native build's, so the vector code is checked there too.
// Exits 0 when every comparison agrees or the CPU has no vector kernels, 1 otherwise.
#include <cstdio>
#include <random>

#include "tests/render/kernel_test_kernels.h"
#include "tests/render/kernel_test_random.h"
#include "tests/render/kernel_test_world.h"

namespace afterglaze::testing {
namespace {

constexpr uint8_t kMarker = 0x4E, kScalarOutputMarker = 0x5C, kVectorOutputMarker = 0xA3;
constexpr int kAmounts[] = {0, 1, 16384, 32767, 32768, 32769, 49152, 65535, 65536};

template <typename Pixel>
int CountMismatches(std::mt19937& rng) {
    int mismatches = 0;
    for (ClassicMode kernel : kClassicModes) {
        for (A_long width = 1; width <= 40; ++width) {
            for (int v : kAmounts) {
                const WorldLayout layout{width, 2, 3 * static_cast<A_long>(sizeof(Pixel) / 4)};
                TestWorld<Pixel> input(layout, kMarker), accum(layout, kMarker);
                FillRandom(input, rng);
                FillRandom(accum, rng);
                TestWorld<Pixel> scalarAccum = accum, vectorAccum = accum;
                TestWorld<Pixel> scalarOutput(layout, kScalarOutputMarker);
                TestWorld<Pixel> vectorOutput(layout, kVectorOutputMarker);
                RunClassicKernel(kernel, input.world(), scalarAccum.world(), scalarOutput.world(),
                                 AmountOf(v), KernelIsa::kScalar);
                RunClassicKernel(kernel, input.world(), vectorAccum.world(), vectorOutput.world(),
                                 AmountOf(v), KernelIsa::kAvx2);
                const bool agree = vectorAccum.pixels() == scalarAccum.pixels() &&
                                   vectorOutput.pixels() == scalarOutput.pixels() &&
                                   vectorAccum.marginsHold(kMarker) &&
                                   vectorOutput.marginsHold(kVectorOutputMarker);
                if (!agree) {
                    std::printf("%s %s width %d V %d: vector and scalar differ\n",
                                Depth<Pixel>::kName, KernelName(kernel), int(width), v);
                    ++mismatches;
                }
            }
        }
    }
    return mismatches;
}

int Main() {
    if (!KernelIsaSupported(KernelIsa::kAvx2)) {
        std::printf("no %s kernels on this CPU: nothing to compare\n",
                    KernelIsaName(KernelIsa::kAvx2));
        return 0;
    }
    std::mt19937 rng(20261222);
    const int mismatches = CountMismatches<PF_Pixel8>(rng) + CountMismatches<PF_Pixel16>(rng);
    std::printf("%d mismatches\n", mismatches);
    return mismatches == 0 ? 0 : 1;
}

}  // namespace
}  // namespace afterglaze::testing

int main() {
    return afterglaze::testing::Main();
}
