// Finds the still-image library (stills_library.h) beside the tool and loads it once, on the
// first call.
#pragma once

#include "cli/stills/stills_library.h"

namespace afterglaze::cli {

inline constexpr const char* kStillsLibraryName = "afterglaze_stills.so";

// The loaded table. Throws CliError naming the library and why it cannot be used; a later call
// tries again.
const StillsLibrary& Stills();

// Has the library size its codecs' thread pools for a render on so many threads: at once when
// it is loaded, else when it is; it starts at one. Nothing is loaded for it.
void UseStillsThreads(int threads);

// Has Stills() return `library` from now on, without loading anything: for programs that link
// the stills code in, as the tests do.
void UseLinkedStills(const StillsLibrary& library);

}  // namespace afterglaze::cli
