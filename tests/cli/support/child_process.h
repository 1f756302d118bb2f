// For the tests: a program run with an argument vector, never through a shell, so that file names
// reach it exactly as given. One of its standard streams is a pipe to this process; its standard
// error is kept aside, to be shown only when it explains a failure. An interrupt kills it.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace afterglaze::cli {

// The executable `name` in a directory of PATH, if there is one.
std::optional<std::filesystem::path> FindInPath(const std::string& name);

class ChildProcess {
  public:
    enum class Pipe { FromChild, ToChild };  // its stdout, or its stdin

    // Starts program with argv[0] = program and then args. Throws CliError when it cannot.
    ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                 Pipe pipe);
    // Unless Wait was called: the program's work is not wanted, so it is killed and reaped.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    std::FILE* stream() const { return stream_; }
    // Closes this end of the pipe and waits for the program; true when it exited with 0.
    bool Wait();

    // The last line the program wrote to its standard error, or "". After Wait: the file's
    // position is shared with the program while it runs.
    std::string LastErrorLine() const;

  private:
    pid_t pid_ = -1;
    std::FILE* stream_ = nullptr;
    std::FILE* errors_ = nullptr;  // an unnamed file: nothing is left of it on any exit
};

}  // namespace afterglaze::cli
