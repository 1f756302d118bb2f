#include "render/kernel_isa.h"

namespace afterglaze {
namespace {

bool CpuRunsAvx2() {
#if AFTERGLAZE_AVX2_KERNELS
    // The compiler's runtime also checks that the system saves the YMM registers (XCR0), so a
    // CPU with AVX2 under a system without AVX support is correctly refused.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

}  // namespace

bool KernelIsaSupported(KernelIsa isa) {
    switch (isa) {
        case KernelIsa::kScalar:
            return true;
        case KernelIsa::kAvx2: {
            static const bool supported = CpuRunsAvx2();
            return supported;
        }
    }
    return false;
}

KernelIsa PreferredKernelIsa() {
    return KernelIsaSupported(KernelIsa::kAvx2) ? KernelIsa::kAvx2 : KernelIsa::kScalar;
}

const char* KernelIsaName(KernelIsa isa) {
    switch (isa) {
        case KernelIsa::kScalar:
            return "scalar";
        case KernelIsa::kAvx2:
            return "avx2";
    }
    return "unknown";
}

}  // namespace afterglaze
