#include "pixel_services/service_isa.h"

namespace afterglaze::pixels {
namespace {

bool CpuRunsAvx2() {
#if AFTERGLAZE_AVX2_SERVICES
    // The AVX2 forms also use fused multiply-add, for an exact division by 255. The compiler's
    // runtime checks that the system saves the YMM registers as well.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
    return false;
#endif
}

}  // namespace

bool ServiceIsaSupported(ServiceIsa isa) {
    switch (isa) {
        case ServiceIsa::kScalar:
            return true;
        case ServiceIsa::kAvx2: {
            static const bool supported = CpuRunsAvx2();
            return supported;
        }
    }
    return false;
}

ServiceIsa PreferredServiceIsa() {
    return ServiceIsaSupported(ServiceIsa::kAvx2) ? ServiceIsa::kAvx2 : ServiceIsa::kScalar;
}

const char* ServiceIsaName(ServiceIsa isa) {
    switch (isa) {
        case ServiceIsa::kScalar:
            return "scalar";
        case ServiceIsa::kAvx2:
            return "avx2";
    }
    return "unknown";
}

}  // namespace afterglaze::pixels
