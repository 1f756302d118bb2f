// Parsing a command line declared with CLI11, and the one line that names each mistake CLI11
// finds in it. The options' own checks word their mistakes themselves.
#pragma once

#include <string>
#include <vector>

namespace CLI {
class App;
class ParseError;
}  // namespace CLI

namespace afterglaze::arguments {

// args excludes the program name. Throws CLI::ParseError, and whatever an option's own check
// throws.
void Parse(CLI::App& app, const std::vector<std::string>& args);

// The command whose -h or --help was given, app or one of its commands; null when none was.
const CLI::App* HelpAskedOf(const CLI::App& app);

// How the messages call a command ("render", "validate"), and what follows the message for an
// unknown option (empty: nothing).
struct CommandWords {
    std::string name;
    std::string unknownOptionHint;
};

// The one line for a mistake that CLI11 found in the arguments of `command`; args as parsed.
std::string MistakeLine(const CLI::App& command, const CommandWords& words,
                        const CLI::ParseError& error, const std::vector<std::string>& args);

}  // namespace afterglaze::arguments
