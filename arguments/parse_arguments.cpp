/*
 * Feeds arguments to CLI11 and turns the exception it throws into one line of text. Parse has to
 * run first, because the other functions read the option counts and leftover arguments it leaves
 * in the app. MistakeLine picks a helper by exception type, and the helper searches the command
 * for the culprit. An empty string from a helper means it found none, and CLI11's own message is
 * used.
 */
#include "arguments/parse_arguments.h"

#include <CLI/CLI.hpp>

namespace afterglaze::arguments {
namespace {

// "-o" of "-o,--output", as the usage shows an option first.
std::string FirstName(const CLI::Option& option) {
    // The second argument asks for all the names, short ones first. With a single name there is no
    // comma, and substr keeps the whole string.
    const std::string names = option.get_name(false, true);
    return names.substr(0, names.find(','));
}

std::string WithArticle(const std::string& word) {
    const bool vowel =
        !word.empty() && std::string("AEIOUaeiou").find(word[0]) != std::string::npos;
    return (vowel ? "an " : "a ") + word;
}

std::string Unexpected(const CLI::App& command, const CommandWords& words) {
    const std::vector<std::string> extras = command.remaining();
    if (extras.empty()) return "";
    const std::string& arg = extras.front();
    // A lone "-" is reported as an unexpected argument, not as an option.
    if (arg.size() > 1 && arg[0] == '-') {
        return "unknown option " + arg + " for " + words.name +
               (words.unknownOptionHint.empty() ? "" : "; " + words.unknownOptionHint);
    }
    return "unexpected argument \"" + arg + "\" for " + words.name;
}

std::string Missing(const CLI::App& command, const CommandWords& words) {
    for (const CLI::Option* option : command.get_options()) {
        // Options are checked in declaration order, so only the first one missing is named.
        if (!option->get_required() || option->count() > 0) continue;
        if (option->get_positional()) {
            return words.name + " needs " + WithArticle(option->get_name());
        }
        return words.name + " needs " + FirstName(*option) + " " + option->get_type_name();
    }
    return "";
}

std::string Unmet(const CLI::App& command) {
    for (const CLI::Option* option : command.get_options()) {
        if (option->count() == 0) continue;
        for (const CLI::Option* needed : option->get_needs()) {
            if (needed->count() == 0) return option->get_name() + " needs " + needed->get_name();
        }
    }
    return "";
}

// CLI11 says which option as the start of its message: "--output: 1 required OUTPUT missing",
// "quiet was given a disallowed flag override".
std::string Mismatch(const CLI::App& command, const std::string& message,
                     const std::vector<std::string>& args) {
    if (message.ends_with(" was given a disallowed flag override")) {
        // "quiet was given..." yields "--quiet"; the lookup guards against a flag that has no such
        // long name.
        const std::string name = "--" + message.substr(0, message.find(' '));
        return command.get_option_no_throw(name) ? name + " takes no value" : "";
    }
    if (message.ends_with(" missing") && message.find(": ") != std::string::npos) {
        // For "--output: 1 required OUTPUT missing" the text before ": " is "--output", which
        // finds the option.
        const CLI::Option* option =
            command.get_option_no_throw(message.substr(0, message.find(": ")));
        if (option == nullptr) return "";
        // The value runs out only at the end of the line: the last argument is the option as
        // typed, -o or --output.
        const bool typed = !args.empty() && option->check_name(args.back());
        return (typed ? args.back() : option->get_name()) + " needs a value";
    }
    return "";
}

}  // namespace

void Parse(CLI::App& app, const std::vector<std::string>& args) {
    // CLI11's vector overload takes arguments from the back and consumes them, hence a reversed
    // copy; args stays intact for MistakeLine.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    app.parse(reversed);
}

const CLI::App* HelpAskedOf(const CLI::App& app) {
    // The empty filter returns every command, used or not. Commands are searched before app
    // itself, so the innermost help request wins.
    for (const CLI::App* command : app.get_subcommands({})) {
        if (const CLI::App* asked = HelpAskedOf(*command)) return asked;
    }
    const CLI::Option* help = app.get_help_ptr();
    return help != nullptr && help->count() > 0 ? &app : nullptr;
}

std::string MistakeLine(const CLI::App& command, const CommandWords& words,
                        const CLI::ParseError& error, const std::vector<std::string>& args) {
    std::string line;
    // These exception types are siblings under ParseError, so at most one of the four tests
    // matches.
    if (dynamic_cast<const CLI::ExtrasError*>(&error)) line = Unexpected(command, words);
    if (dynamic_cast<const CLI::RequiredError*>(&error)) line = Missing(command, words);
    if (dynamic_cast<const CLI::RequiresError*>(&error)) line = Unmet(command);
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error)) {
        line = Mismatch(command, error.what(), args);
    }
    // Anything else is a case the declarations do not make; CLI11's own words still name it.
    return line.empty() ? error.what() : line;
}

}  // namespace afterglaze::arguments
