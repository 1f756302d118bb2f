#include "arguments/help_layout.h"

#include <CLI/CLI.hpp>
#include <memory>
#include <sstream>

namespace afterglaze::arguments {
namespace {

constexpr size_t kLineWidth = 100;
constexpr size_t kNameColumn = 30;

// Each line of text broken between words to at most `width` columns.
std::string Wrap(const std::string& text, size_t width) {
    std::string wrapped;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!wrapped.empty()) wrapped += '\n';
        std::istringstream words(line);
        size_t column = 0;
        for (std::string word; words >> word;) {
            if (column > 0 && column + 1 + word.size() > width) {
                wrapped += '\n';
                column = 0;
            } else if (column > 0) {
                wrapped += ' ';
                ++column;
            }
            wrapped += word;
            column += word.size();
        }
    }
    return wrapped;
}

class HouseLayout : public CLI::Formatter {
  public:
    HouseLayout() {
        column_width(kNameColumn);
        label("SUBCOMMAND", "COMMAND");
        label("Positionals", "Arguments");
    }

    // A tool's own description comes first, a command's usage line.
    std::string make_help(const CLI::App* app, std::string name,
                          CLI::AppFormatMode mode) const override {
        if (mode == CLI::AppFormatMode::Sub) return make_expanded(app);
        const std::string heading = app->get_parent() == nullptr
                                        ? make_description(app) + "\n" + make_usage(app, name)
                                        : make_usage(app, name) + "\n" + make_description(app);
        return heading + make_positionals(app) + Groups(app, mode) + make_subcommands(app, mode) +
               make_footer(app);
    }

    // The tool's --help shows each of its commands in full, as the command's own --help does
    // less -h.
    std::string make_subcommands(const CLI::App* app, CLI::AppFormatMode mode) const override {
        if (mode != CLI::AppFormatMode::All) return CLI::Formatter::make_subcommands(app, mode);
        std::string text;
        for (const CLI::App* command : app->get_subcommands({})) {
            if (!command->get_group().empty()) text += "\n" + make_expanded(command);
        }
        return text;
    }

    std::string make_expanded(const CLI::App* command) const override {
        const std::string name = command->get_parent()->get_name() + " " + command->get_name();
        return make_usage(command, name) + "\n" + make_description(command) +
               make_positionals(command) + Groups(command, CLI::AppFormatMode::Sub) +
               make_footer(command);
    }

    std::string make_description(const CLI::App* app) const override {
        const std::string& text = app->get_description();
        return text.empty() ? "" : Wrap(text, kLineWidth) + "\n";
    }

    std::string make_footer(const CLI::App* app) const override {
        const std::string& text = app->get_footer();
        return text.empty() ? "" : "\n" + Wrap(text, kLineWidth) + "\n";
    }

    // What an option takes, and whether it must be given; what it needs besides, its
    // description says.
    std::string make_option_opts(const CLI::Option* option) const override {
        std::string opts;
        if (!option->get_positional() && option->get_type_size() != 0) {
            opts += " " + option->get_type_name();
        }
        if (option->get_required()) opts += " " + get_label("REQUIRED");
        return opts;
    }

    std::string make_option_desc(const CLI::Option* option) const override {
        return Wrap(option->get_description(), kLineWidth - kNameColumn);
    }

  private:
    // The options, without the blank line CLI11 leaves after them for a hidden group.
    std::string Groups(const CLI::App* app, CLI::AppFormatMode mode) const {
        std::string text = make_groups(app, mode);
        while (text.ends_with("\n\n")) text.pop_back();
        return text;
    }
};

}  // namespace

void UseHouseStyle(CLI::App& app) {
    app.formatter(std::make_shared<HouseLayout>());
    app.set_help_flag("-h,--help", "print this help");
    // CLI11 on Windows would read a path such as /data/fx.aex as an option "/data".
    app.allow_windows_style_options(false);
    // As the tools always took it: "--threads 2 --threads 4" runs four.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

}  // namespace afterglaze::arguments
