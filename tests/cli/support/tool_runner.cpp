/*
 * Starts the tool with posix_spawn in two ways. RunTool blocks until the tool ends and returns its
 * exit code and output, which pass through files in the capture directory; RunningTool returns at
 * once and holds the process id, so that a test can send signals, poll with WaitFor and then call
 * Wait. Both turn a death by signal into a number, but with different offsets.
 */
#include "tests/cli/support/tool_runner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "tests/cli/support/test_support.h"

extern char** environ;

namespace afterglaze::cli::testing {

std::filesystem::path ToolPath() {
    return AFTERGLAZE_TOOL_PATH;
}
std::filesystem::path ModulePath() {
    return AFTERGLAZE_MODULE_PATH;
}

ToolResult RunTool(const std::vector<std::string>& args, const std::filesystem::path& captureDir,
                   const std::string& path, const std::filesystem::path& workingDir,
                   const std::filesystem::path& tool) {
    // With files instead of pipes, the tool cannot block on a full pipe while this process sits in
    // waitpid.
    const std::string outFile = (captureDir / "tool.stdout").string();
    const std::string errFile = (captureDir / "tool.stderr").string();
    std::vector<std::string> argStrings = {(tool.empty() ? ToolPath() : tool).string()};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers lead into argStrings, which must stay unchanged until the spawn.
    for (auto& arg : argStrings) argv.push_back(arg.data());
    argv.push_back(nullptr);

    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e) {
        // When path is given, the inherited PATH is left out, so the one added below has no rival.
        // Comparing 5 characters includes the "=", so a variable such as PATHS is kept.
        if (path.empty() || std::strncmp(*e, "PATH=", 5) != 0) envStrings.push_back(*e);
    }
    if (!path.empty()) envStrings.push_back("PATH=" + path);
    std::vector<char*> envp;
    for (auto& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // File actions run in the order they were added, so relative capture paths are opened from the
    // test's own folder, before the change. A relative tool path is looked up after it, from
    // workingDir.
    if (!workingDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingDir.c_str());
    pid_t pid;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) throw std::runtime_error("cannot run " + argStrings[0]);
    int status = 0;
    waitpid(pid, &status, 0);

    ToolResult result;
    // The shell's convention: a tool ended by SIGKILL, signal 9, gives 137.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // Removes each capture file once read, so the two do not show up when a test lists the
    // directory.
    auto read = [](const std::string& file) {
        const auto bytes = ReadBytes(file);
        std::filesystem::remove(file);
        return std::string(bytes.begin(), bytes.end());
    };
    result.out = read(outFile);
    result.err = read(errFile);
    return result;
}

RunningTool::RunningTool(const std::vector<std::string>& args, const std::string& path,
                         const std::filesystem::path& errFile) {
    std::vector<std::string> strings = {ToolPath().string()};
    strings.insert(strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& arg : strings) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::string env = "PATH=" + path;
    // The child's whole environment is this one variable. Its stdout is not redirected and stays
    // that of the test.
    std::vector<char*> envp = {env.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    const int error = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) throw std::runtime_error("cannot run " + strings[0]);
}

RunningTool::~RunningTool() {
    if (pid_ > 0) {
        // SIGKILL cannot be caught or ignored, so the Wait that follows is not held up by a tool
        // that handles other signals.
        kill(pid_, SIGKILL);
        Wait();
    }
}

// Call it once at most: afterwards pid_ is -1, which waitpid takes to mean any child.
int RunningTool::Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    // Exit statuses end at 255, so a value above 1000 is plainly a signal: SIGINT, signal 2, gives
    // 1002, where RunTool would give 130.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

bool WaitFor(const std::function<bool()>& condition) {
    for (int i = 0; i < 1000; ++i) {
        // Checked before the first sleep, so a condition that already holds costs no delay. Time
        // spent in condition comes on top of the 1000 sleeps of 10 ms.
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace afterglaze::cli::testing
