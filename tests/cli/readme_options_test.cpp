// README.md's option tables against the tool's --help: each command's table under its "### "
// heading names the options that `afterglaze COMMAND --help` lists, no more and no fewer.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "cli/command_line.h"

namespace afterglaze::cli {
namespace {

using Names = std::set<std::string>;

std::string HelpOf(const std::vector<std::string>& args) {
    return std::get<HelpRequest>(ParseCommandLine(args)).text;
}

// The commands, from the usage lines of the tool's --help.
std::vector<std::string> Commands() {
    std::vector<std::string> commands;
    std::istringstream help(HelpOf({"--help"}));
    const std::regex usage(R"(Usage: afterglaze (\w+) .*)");
    std::smatch match;
    for (std::string line; std::getline(help, line);) {
        if (std::regex_match(line, match, usage)) commands.push_back(match[1]);
    }
    return commands;
}

// The options a command's --help lists: "  -o,--output OUTPUT REQUIRED  where ..." gives -o and
// --output. -h and --help, which every command takes, are left out.
Names HelpOptions(const std::string& command) {
    Names names;
    std::istringstream help(HelpOf({command, "--help"}));
    const std::regex option(R"(  (-[^ ]+).*)");
    std::smatch match;
    for (std::string line; std::getline(help, line);) {
        if (!std::regex_match(line, match, option)) continue;
        std::istringstream spellings(match[1].str());
        for (std::string name; std::getline(spellings, name, ',');) names.insert(name);
    }
    names.erase("-h");
    names.erase("--help");
    return names;
}

// The options in the first column of the table in README's "### COMMAND" section: "| `-o`,
// `--output OUTPUT` | ..." gives -o and --output.
Names ReadmeOptions(const std::string& readme, const std::string& command) {
    Names names;
    const size_t start = readme.find("\n### " + command + "\n");
    if (start == std::string::npos) return names;
    const size_t end = std::min(readme.find("\n## ", start + 1), readme.find("\n### ", start + 1));
    std::istringstream section(readme.substr(start, end - start));
    const std::regex spelling("`(-[^` ]+)[^`]*`");
    for (std::string line; std::getline(section, line);) {
        if (!line.starts_with("| `-")) continue;
        const std::string firstCell = line.substr(0, line.find(" | "));
        for (std::sregex_iterator it(firstCell.begin(), firstCell.end(), spelling), last;
             it != last; ++it) {
            names.insert((*it)[1]);
        }
    }
    return names;
}

std::string Difference(const Names& from, const Names& less) {
    std::string listed;
    for (const std::string& name : from) {
        if (!less.count(name)) listed += " " + name;
    }
    return listed;
}

TEST(ReadmeOptions, EveryCommandsTableNamesTheOptionsItsHelpLists) {
    std::ifstream file(AFTERGLAZE_README);
    ASSERT_TRUE(file) << AFTERGLAZE_README;
    const std::string readme{std::istreambuf_iterator<char>(file), {}};
    const std::vector<std::string> commands = Commands();
    ASSERT_EQ(commands, (std::vector<std::string>{"render", "demo", "info", "validate"}));
    for (const std::string& command : commands) {
        const Names help = HelpOptions(command);
        const Names table = ReadmeOptions(readme, command);
        EXPECT_EQ(Difference(help, table), "") << "README's " << command << " table lacks these";
        EXPECT_EQ(Difference(table, help), "")
            << "afterglaze " << command << " --help does not list these";
    }
}

// The reading itself: a table that drops an option, or names one the command lacks, fails.
TEST(ReadmeOptions, ASpelledOutTableIsReadCellByCell) {
    const std::string readme =
        "## The command\n\n### render\n\nText with `--not-an-option` in it.\n\n"
        "| option | meaning |\n|---|---|\n| `-o`, `--output OUTPUT` | where, not `--frames` |\n"
        "| `--preroll FRAMES\\|auto` | with `--chunk` |\n\n### demo\n\n| `--size WxH` | size |\n";
    EXPECT_EQ(ReadmeOptions(readme, "render"), (Names{"-o", "--output", "--preroll"}));
    EXPECT_EQ(ReadmeOptions(readme, "demo"), (Names{"--size"}));
    EXPECT_EQ(ReadmeOptions(readme, "info"), Names{});
    const Names render = HelpOptions("render");
    EXPECT_TRUE(render.count("-o") && render.count("--output") && render.count("--quiet"));
    EXPECT_FALSE(render.count("--help") || render.count("--version"));
    EXPECT_EQ(HelpOptions("info"), Names{});
}

}  // namespace
}  // namespace afterglaze::cli
