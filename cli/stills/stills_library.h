// The table through which the tool reaches its OpenImageIO readers and writers. They live in a
// library of their own, afterglaze_stills.so beside the tool, which is loaded the first time a
// frame in a format other than PNG is read or written: OpenImageIO brings about a hundred
// libraries with it, and binding them at start-up costs every run a tenth of a second.
//
// Both sides are built together, with the same compiler and the same libstdc++, so the table
// passes the tool's own types, and the functions throw CliError across it as they do when
// linked in: the exception's type matches by name in the shared libstdc++.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include "cli/stills/oiio_read.h"
#include "cli/stills/oiio_write.h"
#include "cli/stills/still_format.h"
#include "cli/stills/still_write_options.h"

namespace afterglaze::cli {

// Raised whenever the table or a type it passes changes.
inline constexpr int kStillsLibraryVersion = 2;

struct StillsLibrary {
    int version;
    StillHeader (*readHeader)(const std::filesystem::path& path);
    StillMetadata (*readMetadata)(const std::filesystem::path& path);
    StillNotes (*read)(const std::filesystem::path& path, const StillRowReceiver& receiver);
    void (*write)(const StillRows& rows, std::FILE* file, const std::string& name,
                  const StillFormat& format, const StillWriteOptions& options);
    // Sizes the libraries' own thread pools for a render on so many threads (oiio_setup.h).
    void (*useThreads)(int threads);
    int64_t (*writerBytes)(const StillFormat& format, const StillWriteOptions& options,
                           int64_t width, int64_t pixels);
};

}  // namespace afterglaze::cli

// The library's one export.
extern "C" const afterglaze::cli::StillsLibrary* afterglaze_stills_library();
