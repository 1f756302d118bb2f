// Popup choices by the names the host shows ("Composite Over - Classic"), matched without regard
// to case, and with any run of spaces, hyphens or underscores read as one separator, so that
// "composite-over-classic" and "COMPOSITE OVER - CLASSIC" name the same choice.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/parameters.h"

namespace afterglaze::cli {

struct Choice {
    std::string name;  // as the host shows it
    int value;         // the popup value, from 1
};

// The choices a user can pick: every item of the popup text except "(-" separator lines.
std::vector<Choice> OfferedChoices(std::string_view popupText);

// "composite-over-classic" for "Composite Over - Classic".
std::string ChoiceKey(std::string_view name);

// The value of the choice named `name`; throws UsageError naming `option` and listing the
// valid names.
int ParseChoice(std::string_view popupText, const std::string& option, const std::string& name);

TransferMode ParseTransfer(const std::string& name);
ClearToMode ParseClearTo(const std::string& name);

}  // namespace afterglaze::cli
