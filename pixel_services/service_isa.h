// The instruction sets the host's pixel services (transfer_rect, blend, fill) come in. The
// scalar form is the reference and runs everywhere; a vector form gives the same bits and is
// used only where this build has it and the CPU can run it.
#pragma once

namespace afterglaze::pixels {

enum class ServiceIsa { kScalar, kAvx2 };

// This build carries services for isa and the CPU it runs on can execute them.
bool ServiceIsaSupported(ServiceIsa isa);

// The fastest supported instruction set: what the services use unless told otherwise.
ServiceIsa PreferredServiceIsa();

const char* ServiceIsaName(ServiceIsa isa);

}  // namespace afterglaze::pixels
