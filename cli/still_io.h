// Still image files as frames: read into a host world at a given depth, written from one. The
// file's extension chooses the format; PNG is the one the tool has.
//
// A reader or writer keeps its codecs' memory from file to file and is used by one thread at a
// time; a render keeps one per thread that reads or writes.
#pragma once

#include <filesystem>

#include "cli/host_frame.h"
#include "cli/png_io.h"

namespace afterglaze::cli {

struct StillHeader {
    int width = 0;
    int height = 0;
    int depth = 8;  // bits per channel as stored, 8 or 16
};

class StillReader {
  public:
    // Throws CliError naming the file.
    StillHeader ReadHeader(const std::filesystem::path& path);
    // The file into frame at depth bits per channel, the frame reshaped to the file's size.
    void Read(const std::filesystem::path& path, HostFrame& frame, int depth);

  private:
    PngDecoder png_;
};

class StillWriter {
  public:
    // Writes the world at its depth to path, which appears only when complete
    // (atomic_write.h). Throws CliError naming the file.
    void Write(const PF_EffectWorld& world, const std::filesystem::path& path,
               PngCompression compression = PngCompression::Fast);

  private:
    PngEncoder png_;
};

}  // namespace afterglaze::cli
