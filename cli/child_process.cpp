/*
 * Finds a program on PATH and runs it as a child whose stdin or stdout is joined to this process
 * by a pipe. The constructor makes the pipe, spawns the child and wraps the near end in a stdio
 * stream. Wait closes that stream, reaps the child and tells whether it succeeded. The destructor
 * calls Wait if that has not happened yet; a pid_ of -1 means there is no child left to wait for.
 */
#include "cli/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "cli/cli_error.h"

extern char** environ;

namespace afterglaze::cli {

std::optional<std::filesystem::path> FindInPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path) return std::nullopt;
    std::string_view rest = path;
    while (true) {
        // With no colon left, find gives npos and substr takes the whole remainder, so the last
        // directory is still tried before the loop ends.
        const size_t colon = rest.find(':');
        const std::string_view dir = rest.substr(0, colon);
        if (!dir.empty()) {
            const std::filesystem::path candidate = std::filesystem::path(dir) / name;
            std::error_code ec;
            if (std::filesystem::is_regular_file(candidate, ec) &&
                access(candidate.c_str(), X_OK) == 0) {
                return candidate;
            }
        }
        if (colon == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(colon + 1);
    }
}

ChildProcess::ChildProcess(const std::filesystem::path& program,
                           const std::vector<std::string>& args, Pipe pipe) {
    int fds[2];
    // Close-on-exec keeps our end out of the child: a child holding the write end of its own stdin
    // would never see end of file.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        throw CliError("cannot start " + program.string() + ": " + std::strerror(errno));
    }
    const int ours = pipe == Pipe::FromChild ? fds[0] : fds[1];
    const int theirs = pipe == Pipe::FromChild ? fds[1] : fds[0];
    const int theirStream = pipe == Pipe::FromChild ? STDOUT_FILENO : STDIN_FILENO;

    std::vector<std::string> argvStrings = {program.string()};
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers reach into argvStrings, which must be complete before this loop and stay
    // unchanged until the spawn.
    for (std::string& arg : argvStrings) argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 clears close-on-exec on the copy, so only the child's end survives into it.
    posix_spawn_file_actions_adddup2(&actions, theirs, theirStream);
    // posix_spawn returns its error code instead of setting errno, so the message below is built
    // from `error`.
    const int error = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(theirs);
    if (error != 0) {
        ::close(ours);
        pid_ = -1;
        throw CliError("cannot start " + program.string() + ": " + std::strerror(error));
    }
    stream_ = ::fdopen(ours, pipe == Pipe::FromChild ? "rb" : "wb");
    if (!stream_) {
        ::close(ours);
        Wait();
        throw CliError("cannot talk to " + program.string() + ": " + std::strerror(errno));
    }
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) Wait();
}

bool ChildProcess::Wait() {
    // Closing comes before waiting: it flushes what was written and gives a child reading stdin
    // its end of file, without which both sides could wait for ever.
    if (stream_) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    if (pid_ <= 0) return false;
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace afterglaze::cli
