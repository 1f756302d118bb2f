// Linked into the tests that read video in their own process: they have no afterglaze_video.so
// beside them, so the video code is linked in and used directly. The tool's own tests run the
// built afterglaze, which loads the library.
#include "cli/video/video_loader.h"

namespace {

[[maybe_unused]] const bool linked =
    (afterglaze::cli::UseLinkedVideo(*afterglaze_video_library()), true);

}  // namespace
