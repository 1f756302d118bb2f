// Outside Windows there are no module resources: the PiPL bytes go into an ELF section of their
// own, ".pipl", where a host reads them from the module file as it would read the resource.
#include "resources/pipl.h"

namespace afterglaze {

[[gnu::used, gnu::section(".pipl")]] const std::array<uint8_t, kPiplBytes.size()> kPiplSection =
    kPiplBytes;

}  // namespace afterglaze
