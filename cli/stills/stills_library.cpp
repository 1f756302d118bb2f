/*
 * Exports one unmangled function that returns a static constant table, so the pointer stays valid
 * while the library is loaded.
 */
#include "cli/stills/stills_library.h"

#include "cli/stills/oiio_write.h"

extern "C" __attribute__((visibility("default"))) const afterglaze::cli::StillsLibrary*
afterglaze_stills_library() {
    using namespace afterglaze::cli;
    static constexpr StillsLibrary library = {kStillsLibraryVersion, ReadOiioHeader,
                                              ReadOiioMetadata, ReadOiio, WriteOiio};
    return &library;
}
