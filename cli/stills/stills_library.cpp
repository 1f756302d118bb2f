/*
 * Exports the table of reader and writer functions that the tool calls through once this library
 * is loaded.
 */
#include "cli/stills/stills_library.h"

#include "cli/stills/oiio_setup.h"
#include "cli/stills/oiio_write.h"

extern "C" __attribute__((visibility("default"))) const afterglaze::cli::StillsLibrary*
afterglaze_stills_library() {
    using namespace afterglaze::cli;
    // Entries follow StillsLibrary's field order. The casts choose among overloads, and static
    // storage keeps the returned pointer valid after the call.
    static constexpr StillsLibrary library = {
        kStillsLibraryVersion,
        ReadOiioHeader,
        ReadOiioMetadata,
        static_cast<StillNotes (*)(const std::filesystem::path&, const StillRowReceiver&)>(
            ReadOiio),
        static_cast<void (*)(const StillRows&, std::FILE*, const std::string&, const StillFormat&,
                             const StillWriteOptions&)>(WriteOiio),
        UseOpenImageIoThreads,
        OiioWriterBytes};
    return &library;
}
