// Runs the built afterglaze tool as a user would, capturing its exit status and output.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace afterglaze::cli::testing {

struct ToolResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the tool with args in `dir`'s files for output capture. A non-empty `path` replaces
// PATH, so that a test can run the tool where ffmpeg is not to be found; a non-empty
// `workingDir` is the tool's current folder.
ToolResult RunTool(const std::vector<std::string>& args, const std::filesystem::path& captureDir,
                   const std::string& path = "", const std::filesystem::path& workingDir = {});

// The built tool and module, as the build passed them to the tests.
std::filesystem::path ToolPath();
std::filesystem::path ModulePath();

}  // namespace afterglaze::cli::testing
