// afterglaze: the command-line tool. Errors end as one line on stderr and a non-zero exit:
// 2 for a mistake on the command line, 1 for anything else.
#include <csignal>
#include <cstdio>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "cli/cli_error.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "validator/validate_command.h"

namespace {

int Run(const std::vector<std::string>& args) {
    using namespace afterglaze::cli;
    if (!args.empty() && args[0] == "validate") {
        return afterglaze::validator::RunValidateCommand({args.begin() + 1, args.end()}, std::cout,
                                                         std::cerr);
    }
    const Command command = ParseCommandLine(args);
    if (const auto* help = std::get_if<HelpRequest>(&command)) {
        std::fputs(help->text.c_str(), stdout);
        return 0;
    }
    if (const auto* render = std::get_if<RenderOptions>(&command)) return RunRender(*render);
    if (const auto* demo = std::get_if<DemoOptions>(&command)) return RunDemo(*demo);
    return RunInfo(std::get<InfoOptions>(command));
}

}  // namespace

int main(int argc, char** argv) {
    // A video encoder that quits early must show up as a write error, not kill the tool.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        return Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const afterglaze::cli::UsageError& error) {
        std::fprintf(stderr, "afterglaze: %s\n", error.what());
        return 2;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "afterglaze: out of memory\n");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "afterglaze: %s\n", error.what());
    }
    return 1;
}
