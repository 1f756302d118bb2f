/*
 * Runs a program as a child process through posix_spawn, with a pipe on its stdin or stdout and an
 * unnamed temporary file on its stderr. The constructor sets this up, the caller then reads or
 * writes the stream, Wait closes the stream and reaps the child, and LastErrorLine afterwards
 * reads the temporary file. pid_ ties the steps together: above 0 it stands for a child not yet
 * reaped, which the destructor kills, and Wait sets it back to -1.
 */
#include "tests/cli/support/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "cli/cli_error.h"
#include "cli/interrupts.h"

extern char** environ;

namespace afterglaze::cli {

// Tries the PATH entries in order and returns the first match. Empty entries are skipped, so
// "/a::/b" tries /a and then /b.
std::optional<std::filesystem::path> FindInPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path) return std::nullopt;
    std::string_view rest = path;
    while (true) {
        const size_t colon = rest.find(':');
        const std::string_view dir = rest.substr(0, colon);
        if (!dir.empty()) {
            const std::filesystem::path candidate = std::filesystem::path(dir) / name;
            std::error_code ec;
            // A directory can pass the X_OK test too, hence the check of the file type. With ec,
            // an entry that cannot be examined counts as no match instead of throwing.
            if (std::filesystem::is_regular_file(candidate, ec) &&
                access(candidate.c_str(), X_OK) == 0) {
                return candidate;
            }
        }
        // The last entry has no colon after it. Going on would add 1 to npos, which wraps to 0, so
        // nothing would be removed and the loop would not end.
        if (colon == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(colon + 1);
    }
}

// The destructor does not run when a constructor throws, so each error path below releases what
// was opened before it.
ChildProcess::ChildProcess(const std::filesystem::path& program,
                           const std::vector<std::string>& args, Pipe pipe) {
    int fds[2];
    errors_ = std::tmpfile();
    if (!errors_ || ::fcntl(::fileno(errors_), F_SETFD, FD_CLOEXEC) != 0 ||
        ::pipe2(fds, O_CLOEXEC) != 0) {
        // Saved first, because fclose may change errno.
        const int error = errno;
        if (errors_) std::fclose(errors_);
        throw CliError("cannot start " + program.string() + ": " + std::strerror(error));
    }
    const int ours = pipe == Pipe::FromChild ? fds[0] : fds[1];
    const int theirs = pipe == Pipe::FromChild ? fds[1] : fds[0];
    const int theirStream = pipe == Pipe::FromChild ? STDOUT_FILENO : STDIN_FILENO;

    std::vector<std::string> argvStrings = {program.string()};
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into argvStrings, which must not change or go away before the spawn.
    for (std::string& arg : argvStrings) argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 clears close-on-exec on the copy, so only the child's end survives into it.
    posix_spawn_file_actions_adddup2(&actions, theirs, theirStream);
    posix_spawn_file_actions_adddup2(&actions, ::fileno(errors_), STDERR_FILENO);
    // The tool ignores SIGPIPE; the program gets the usual behaviour back.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    const int error =
        posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(theirs);
    // posix_spawn returns its error number rather than setting errno. The parent's copy of the
    // child's end is closed by now: left open, it would keep a reader of the child's output from
    // reaching end of file.
    if (error != 0) {
        ::close(ours);
        std::fclose(errors_);
        pid_ = -1;
        throw CliError("cannot start " + program.string() + ": " + std::strerror(error));
    }
    RegisterChild(pid_);
    // A signal that came before the registration found nothing to kill.
    if (InterruptSignal()) ::kill(pid_, SIGKILL);
    stream_ = ::fdopen(ours, pipe == Pipe::FromChild ? "rb" : "wb");
    if (!stream_) {
        const int fdopenError = errno;
        ::close(ours);
        // stream_ is null here, so Wait just reaps. The pipe had to be closed first, or a child
        // reading its stdin could wait for input for ever.
        Wait();
        std::fclose(errors_);
        throw CliError("cannot talk to " + program.string() + ": " + std::strerror(fdopenError));
    }
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        Wait();
    }
    if (errors_) std::fclose(errors_);
}

bool ChildProcess::Wait() {
    // Closed before waiting: it flushes what is buffered, and a child reading its stdin sees end
    // of file and can finish.
    if (stream_) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    // A second call returns false, even when the first returned true.
    if (pid_ <= 0) return false;
    // Waited for without reaping first: while registered for an interrupt to kill, the
    // process id cannot pass to another process.
    siginfo_t info{};
    while (::waitid(P_PID, id_t(pid_), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    UnregisterChild(pid_);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string ChildProcess::LastErrorLine() const {
    if (!errors_) return "";
    std::string text;
    char buffer[4096];
    // The shared position stands where the child stopped writing. Rewinding also lets this be
    // called again with the same result.
    std::rewind(errors_);
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, errors_)) > 0;) text.append(buffer, n);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    // With trailing space already trimmed, "a\nb\r\n" has become "a\nb" and gives "b".
    const size_t newline = text.find_last_of("\r\n");
    return newline == std::string::npos ? text : text.substr(newline + 1);
}

}  // namespace afterglaze::cli
