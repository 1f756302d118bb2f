// Linked into the tests that read or write stills other than PNG in their own process: they
// have no afterglaze_stills.so beside them, so the stills code is linked in and used directly.
// The tool's own tests run the built afterglaze, which loads the library.
#include "cli/stills/stills_loader.h"

namespace {

[[maybe_unused]] const bool linked =
    (afterglaze::cli::UseLinkedStills(*afterglaze_stills_library()), true);

}  // namespace
