// Runs the built afterglaze tool as a user would, capturing its exit status and output.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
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
// `workingDir` is the tool's current folder; a non-empty `tool` is run in place of the built
// one, as a copy of it in another folder.
ToolResult RunTool(const std::vector<std::string>& args, const std::filesystem::path& captureDir,
                   const std::string& path = "", const std::filesystem::path& workingDir = {},
                   const std::filesystem::path& tool = {});

// The tool, started and left running while a test sends it a signal; killed if the test ends
// without waiting for it. Its stderr goes to errFile; PATH is `path` and nothing else is set.
class RunningTool {
  public:
    RunningTool(const std::vector<std::string>& args, const std::string& path,
                const std::filesystem::path& errFile);
    ~RunningTool();
    RunningTool(const RunningTool&) = delete;
    RunningTool& operator=(const RunningTool&) = delete;

    pid_t pid() const { return pid_; }
    // The exit status, or 1000 + the signal that ended it.
    int Wait();

  private:
    pid_t pid_ = -1;
};

// Polls condition every 10 ms for up to 10 seconds.
bool WaitFor(const std::function<bool()>& condition);

// The built tool and module, as the build passed them to the tests.
std::filesystem::path ToolPath();
std::filesystem::path ModulePath();

}  // namespace afterglaze::cli::testing
