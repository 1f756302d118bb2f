// A still-image library from another version of the tool, whose table the tool must refuse
// rather than call.
#include "cli/stills/stills_library.h"

extern "C" __attribute__((visibility("default"))) const afterglaze::cli::StillsLibrary*
afterglaze_stills_library() {
    static constexpr afterglaze::cli::StillsLibrary library = {
        afterglaze::cli::kStillsLibraryVersion + 1,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &library;
}
