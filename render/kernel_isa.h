// The instruction sets the Classic kernels come in. The scalar form is the reference and runs
// everywhere; a vector form is used only where this build has it and the CPU can run it.
#pragma once

namespace afterglaze {

enum class KernelIsa { kScalar, kAvx2 };

// This build carries kernels for isa and the CPU it runs on can execute them.
bool KernelIsaSupported(KernelIsa isa);

// The fastest supported instruction set: what the kernels use unless told otherwise.
KernelIsa PreferredKernelIsa();

const char* KernelIsaName(KernelIsa isa);

}  // namespace afterglaze
