// The checks of a render's input and output names made before anything is read, loaded or
// started, so that a mistake costs nothing and leaves nothing behind.
#pragma once

#include <optional>
#include <string>

#include "cli/command_line.h"
#include "cli/video/video_codecs.h"

namespace afterglaze::cli {

// Throws UsageError for "-" (the tool reads and writes files, not standard streams).
void CheckInputName(const std::string& input);

// Throws UsageError for "-" and for a name the tool has no format for (still frames or file, or
// one of the video containers); CliError when the folder it goes into does not exist, is no
// folder or cannot be written.
void CheckOutputName(const std::string& output);

// Throws UsageError when the output is the input itself (a single file or a video); frame
// sequences are compared frame by frame once their frames are known.
void RefuseOutputOverInputFile(const std::string& input, const std::string& output);

// The encoding of a video output. Throws UsageError for a codec the container cannot hold, a
// quality outside the codec's scale, --codec or --quality for an image output and
// --compression for a video.
std::optional<VideoEncoding> CheckVideoOptions(const RenderOptions& options);

}  // namespace afterglaze::cli
