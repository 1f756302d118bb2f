// Still image files as frames: read into a host world at a given depth, written from one. The
// file's extension chooses the format. PNG goes through the tool's own libpng decoder and
// encoder, which write a 1080p frame five times as fast as OpenImageIO's PNG path and read it
// a little faster (bench/still_io_bench.cpp); every other format goes through OpenImageIO
// (stills/), in a library loaded on first use (stills/stills_library.h).
//
// A reader or writer keeps its codecs' memory from file to file and is used by one thread at a
// time; a render keeps one per thread that reads or writes.
#pragma once

#include <filesystem>

#include "cli/frames/host_frame.h"
#include "cli/frames/replaced_outputs.h"
#include "cli/png/png_io.h"
#include "cli/stills/oiio_read.h"
#include "cli/stills/still_write_options.h"

namespace afterglaze::cli {

class StillReader {
  public:
    // Throws CliError naming the file.
    StillHeader ReadHeader(const std::filesystem::path& path);
    // The file into frame at depth bits per channel, the frame reshaped to the file's size.
    StillNotes Read(const std::filesystem::path& path, HostFrame& frame, int depth);

  private:
    PngDecoder png_;
};

class StillWriter {
  public:
    // Writes the world at its depth to path, which appears only when complete
    // (atomic_write.h), the file it replaces kept aside in `replaced` when given. Throws
    // CliError naming the file, and UsageError for a name of no known format.
    // A PNG frame is written without allocating once the writer has written one like it.
    void Write(const PF_EffectWorld& world, const std::string& path,
               const StillWriteOptions& options, ReplacedOutputs* replaced = nullptr);
    // PNG at the given effort, as the demo writes its frames.
    void Write(const PF_EffectWorld& world, const std::string& path,
               PngCompression compression = PngCompression::Fast);

  private:
    PngEncoder png_;
    std::string temporary_;  // the temporary file's name
};

// What a StillWriter holds beside frames of so many pixels written to `path`'s format, for
// the ring's budget.
int64_t StillWriterBytes(const std::string& path, const StillWriteOptions& options,
                         int64_t framePixels, int depth);

// The first frame's description, for the output to keep: a PNG's pHYs (png_phys.h), what
// OpenImageIO reads for every other format; empty when it cannot say.
StillMetadata ReadStillMetadata(const std::filesystem::path& path);

}  // namespace afterglaze::cli
