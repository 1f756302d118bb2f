// Popup choices by the names the host shows ("Composite Over - Classic"), matched without regard
// to case, and with any run of spaces, hyphens or underscores read as one separator, so that
// "composite-over-classic" and "COMPOSITE OVER - CLASSIC" name the same choice. The items come
// from the loaded module's own parameter definitions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace afterglaze::cli {

struct Choice {
    std::string name;  // as the host shows it
    int value;         // the popup value, from 1
};

// The choices a user can pick among a popup's items: every item except "(-" separator lines
// and items the host shows disabled ("(" in front).
std::vector<Choice> OfferedChoices(const std::vector<std::string>& items);

// "composite-over-classic" for "Composite Over - Classic".
std::string ChoiceKey(std::string_view name);

// The choice named `typed`; throws UsageError naming `option` and listing the valid names.
Choice ParseChoice(const std::vector<std::string>& items, const std::string& option,
                   const std::string& typed);

}  // namespace afterglaze::cli
