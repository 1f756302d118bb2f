/*
 * Lists the popup items a user may pick and finds the one they typed, comparing both names through
 * the same normalised key.
 */
#include "cli/choice_names.h"

#include <cctype>

#include "cli/cli_error.h"

namespace afterglaze::cli {

std::vector<Choice> OfferedChoices(const std::vector<std::string>& items) {
    std::vector<Choice> choices;
    for (size_t i = 0; i < items.size(); ++i) {
        // The value comes from the position in items, so a skipped item still uses up a number:
        // "A", "(-", "B" gives 1 and 3.
        if (!items[i].starts_with("(")) choices.push_back({items[i], int(i) + 1});
    }
    return choices;
}

std::string ChoiceKey(std::string_view name) {
    std::string key;
    bool separator = false;
    for (char c : name) {
        if (c == ' ' || c == '-' || c == '_') {
            separator = true;
            continue;
        }
        // Written only once another character follows, so separators at either end vanish.
        if (separator && !key.empty()) key += '-';
        separator = false;
        key += char(std::tolower(static_cast<unsigned char>(c)));
    }
    return key;
}

Choice ParseChoice(const std::vector<std::string>& items, const std::string& option,
                   const std::string& typed) {
    const std::string key = ChoiceKey(typed);
    std::string valid;
    for (const Choice& choice : OfferedChoices(items)) {
        if (!key.empty() && ChoiceKey(choice.name) == key) return choice;
        valid += (valid.empty() ? "" : ", ") + ChoiceKey(choice.name);
    }
    throw UsageError(option + " \"" + typed + "\": unknown; choose one of " + valid);
}

}  // namespace afterglaze::cli
