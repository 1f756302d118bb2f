// Still files in and out as the render writes and reads them, for tests that hold pictures.
#pragma once

#include <filesystem>
#include <string>

#include "cli/frames/image.h"
#include "cli/frames/still_io.h"

namespace afterglaze::cli::testing {

// Through StillWriter, as a sink writes a frame of the image's depth.
inline void Write(const std::filesystem::path& path, const Image& image,
                  const StillWriteOptions& options = {}) {
    WorldBuffer world(image.width, image.height, image.depth);
    CopyImageToWorld(image, world.world());
    StillWriter().Write(world.world(), path, options);
}

struct ReadBack {
    Image image;
    bool clamped = false;
    std::string dropped;
};

// Through StillReader, at the depth the file reads as.
inline ReadBack ReadStill(const std::filesystem::path& path) {
    StillReader reader;
    const StillHeader header = reader.ReadHeader(path);
    HostFrame frame;
    StillNotes notes = reader.Read(path, frame, header.depth);
    return {ImageFromWorld(frame.world()), notes.clamped, std::move(notes.dropped)};
}

inline StillHeader ReadStillHeader(const std::filesystem::path& path) {
    return StillReader().ReadHeader(path);
}

}  // namespace afterglaze::cli::testing
