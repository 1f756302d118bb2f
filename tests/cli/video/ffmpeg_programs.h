// The real ffmpeg and ffprobe programs, as the video tests use them: to make small clips with
// FFmpeg's own encoders, and to decode and describe what the tool wrote, apart from the tool's
// own use of FFmpeg's libraries.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace afterglaze::cli::testing {

// What `program` ("ffmpeg", "ffprobe") printed; the running test fails when the program fails.
// Throws when it is not installed.
std::string RunFfmpegProgram(const std::string& program, const std::vector<std::string>& args);

// ffmpeg quiet, never asking, overwriting: what it printed.
std::string RunFfmpeg(std::vector<std::string> args);

// ffprobe's `entries` (-show_entries) of the first stream of a kind ("v:0", "a:0"), as
// key=value fields; empty when there is no such stream.
std::map<std::string, std::string> ProbeStream(const std::filesystem::path& file,
                                               const std::string& stream,
                                               const std::string& entries);

}  // namespace afterglaze::cli::testing
