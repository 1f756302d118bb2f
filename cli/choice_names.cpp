#include "cli/choice_names.h"

#include <cctype>

#include "cli/cli_error.h"

namespace afterglaze::cli {

std::vector<Choice> OfferedChoices(std::string_view popupText) {
    std::vector<Choice> choices;
    int value = 1;
    for (size_t start = 0; start <= popupText.size(); ++value) {
        size_t end = popupText.find('|', start);
        if (end == std::string_view::npos) end = popupText.size();
        std::string_view item = popupText.substr(start, end - start);
        if (!item.starts_with("(-")) choices.push_back({std::string(item), value});
        start = end + 1;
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
        if (separator && !key.empty()) key += '-';
        separator = false;
        key += char(std::tolower(static_cast<unsigned char>(c)));
    }
    return key;
}

int ParseChoice(std::string_view popupText, const std::string& option, const std::string& name) {
    const std::vector<Choice> choices = OfferedChoices(popupText);
    const std::string key = ChoiceKey(name);
    std::string valid;
    for (const Choice& choice : choices) {
        if (!key.empty() && ChoiceKey(choice.name) == key) return choice.value;
        valid += (valid.empty() ? "" : ", ") + ChoiceKey(choice.name);
    }
    throw UsageError(option + " \"" + name + "\": unknown; choose one of " + valid);
}

TransferMode ParseTransfer(const std::string& name) {
    return TransferMode(ParseChoice(kTransferChoices, "--transfer", name));
}

ClearToMode ParseClearTo(const std::string& name) {
    return ClearToMode(ParseChoice(kClearToChoices, "--clear-to", name));
}

}  // namespace afterglaze::cli
