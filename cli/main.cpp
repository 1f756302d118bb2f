// afterglaze: the command-line tool. Errors end as one line on stderr and a non-zero exit:
// 2 for a mistake on the command line, 1 for anything else.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "cli/cli_error.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/interrupts.h"
#include "validator/validate_command.h"

namespace {

int Run(const std::vector<std::string>& args) {
    using namespace afterglaze::cli;
    const Command command = ParseCommandLine(args);
    if (const auto* help = std::get_if<HelpRequest>(&command)) {
        std::fputs(help->text.c_str(), stdout);
        return 0;
    }
    if (const auto* render = std::get_if<RenderOptions>(&command)) return RunRender(*render);
    if (const auto* demo = std::get_if<DemoOptions>(&command)) return RunDemo(*demo);
    if (const auto* request = std::get_if<VersionRequest>(&command)) return RunVersion(*request);
    if (const auto* validate = std::get_if<ValidateOptions>(&command)) {
        return afterglaze::validator::RunValidate(*validate, std::cout);
    }
    return RunInfo(std::get<InfoOptions>(command));
}

// What went to standard output must have reached it: a full disk or a closed pipe is an error.
int CheckStandardOutput(int status) {
    std::cout.flush();
    if (std::fflush(stdout) != 0 || std::ferror(stdout) || !std::cout) {
        std::fprintf(stderr, "afterglaze: cannot write to standard output: %s\n",
                     std::strerror(errno ? errno : EIO));
        return status == 0 ? 1 : status;
    }
    return status;
}

// One line for the failure, and its exit status. Whatever failed after an interrupt (a pipe
// whose ffmpeg was killed, say) failed because of it.
int Report(const char* message, int status) {
    if (const int signal = afterglaze::cli::InterruptSignal()) {
        std::fprintf(stderr, "afterglaze: %s\n", afterglaze::cli::Interrupted(signal).what());
        return 128 + signal;
    }
    std::fprintf(stderr, "afterglaze: %s\n", message);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // A video encoder that quits early must show up as a write error, not kill the tool.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        return CheckStandardOutput(Run(std::vector<std::string>(argv + 1, argv + argc)));
    } catch (const afterglaze::cli::UsageError& error) {
        return Report(error.what(), 2);
    } catch (const std::bad_alloc&) {
        return Report("out of memory", 1);
    } catch (const std::exception& error) {
        return Report(error.what(), 1);
    }
}
