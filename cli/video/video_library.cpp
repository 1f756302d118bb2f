/*
 * Hands out the address of one constant table, valid while the library stays loaded, that leads to
 * the reader, writer and audio check.
 */
#include "cli/video/video_library.h"

#include "cli/video/audio_copy.h"
#include "cli/video/video_decoder.h"

extern "C" __attribute__((visibility("default"))) const afterglaze::cli::VideoLibrary*
afterglaze_video_library() {
    using namespace afterglaze::cli;
    static constexpr VideoLibrary library = {kVideoLibraryVersion, OpenVideoReader, OpenVideoWriter,
                                             ContainerHoldsAudio};
    return &library;
}
