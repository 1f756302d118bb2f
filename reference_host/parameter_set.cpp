/*
 * Keeps the host's parameter definitions, translates labels and choice texts into indexes and
 * stored values, and hands out copies for commands. Declare has to append an entry before it can
 * be found by label; SetChoice and SetSlider then write values that UpdateUI carries over and
 * ForCommand copies out. Calls from the effect report failure as PF_Err codes, while lookups and
 * setters throw ParameterError. A popup entry owns its choice text through choices, and both
 * Declare and UpdateUI point namesptr at that string before the entry is used.
 */
#include "reference_host/parameter_set.h"

#include <cmath>
#include <cstring>
#include <sstream>

#include "reference_host/host_error.h"

namespace afterglaze::refhost {
namespace {

constexpr double kFixedOne = 65536.0;

// Stops after count items or at the end of the text, whichever comes first: "A|B|C" with count 2
// gives A and B. Empty pieces are kept, so "A|" with count 3 gives A and an empty item.
std::vector<std::string> SplitChoices(const std::string& text, A_short count) {
    std::vector<std::string> items;
    std::size_t start = 0;
    while (static_cast<A_short>(items.size()) < count && start <= text.size()) {
        const std::size_t bar = text.find('|', start);
        const std::size_t end = bar == std::string::npos ? text.size() : bar;
        items.push_back(text.substr(start, end - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return items;
}

std::string Quoted(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted.append(1, '"').append(text).append(1, '"');
    return quoted;
}

}  // namespace

ParameterSet::ParameterSet() {
    Entry layer{};
    layer.def.param_type = PF_Param_LAYER;
    entries_.push_back(layer);
}

PF_Err ParameterSet::Declare(PF_ParamIndex index, const PF_ParamDef* def) {
    if (def == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    if (index != -1 && index != Count()) return PF_Err_INVALID_INDEX;
    Entry entry{*def, nullptr};
    entry.def.name[sizeof entry.def.name - 1] = '\0';
    if (def->param_type == PF_Param_POPUP) {
        const char* names = def->u.pd.u.namesptr;
        entry.choices = std::make_shared<const std::string>(names ? names : "");
        // Until here the copied definition still points at the caller's text. The new string stays
        // at its address when entries_ grows, because moving an Entry moves only the shared_ptr.
        entry.def.u.pd.u.namesptr = entry.choices->c_str();
    }
    entries_.push_back(std::move(entry));
    return PF_Err_NONE;
}

PF_Err ParameterSet::UpdateUI(PF_ParamIndex index, const PF_ParamDef* def) {
    if (def == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    if (index < 1 || index >= Count()) return PF_Err_INVALID_INDEX;
    Entry& entry = entries_[index];
    if (def->param_type != entry.def.param_type) return PF_Err_BAD_CALLBACK_PARAM;
    // Built aside and stored at the end, since the current value still has to be read from
    // entry.def.
    PF_ParamDef updated = *def;
    updated.name[sizeof updated.name - 1] = '\0';
    if (updated.param_type == PF_Param_POPUP) {
        updated.u.pd.value = entry.def.u.pd.value;
        const char* names = def->u.pd.u.namesptr;
        // An effect may hand back the pointer it received through ForCommand, which is the host's
        // own string, so that one is kept. Other text gets a new string rather than an edit in
        // place, because copies of the set may share the old one.
        if (names != entry.choices->c_str()) {
            entry.choices = std::make_shared<const std::string>(names ? names : "");
        }
        updated.u.pd.u.namesptr = entry.choices->c_str();
    } else if (updated.param_type == PF_Param_FIX_SLIDER) {
        updated.u.fd.value = entry.def.u.fd.value;
    }
    entry.def = updated;
    return PF_Err_NONE;
}

void ParameterSet::CheckIndex(PF_ParamIndex index) const {
    if (index < 0 || index >= Count()) {
        throw ParameterError("no parameter at index " + std::to_string(index));
    }
}

const PF_ParamDef& ParameterSet::At(PF_ParamIndex index) const {
    CheckIndex(index);
    return entries_[index].def;
}

std::string ParameterSet::Label(PF_ParamIndex index) const {
    return At(index).name;
}

PF_ParamIndex ParameterSet::IndexOf(std::string_view label) const {
    // Starts at 1 because the layer entry carries no label. If two parameters share a label, the
    // lower index wins.
    for (PF_ParamIndex index = 1; index < Count(); ++index) {
        if (label == entries_[index].def.name) return index;
    }
    std::ostringstream message;
    message << "no parameter labelled " << Quoted(label) << "; the effect has";
    for (PF_ParamIndex index = 1; index < Count(); ++index) {
        message << (index == 1 ? " " : ", ") << Quoted(entries_[index].def.name);
    }
    throw ParameterError(message.str());
}

std::vector<std::string> ParameterSet::Choices(PF_ParamIndex index) const {
    CheckIndex(index);
    const Entry& entry = entries_[index];
    if (entry.def.param_type != PF_Param_POPUP) return {};
    return SplitChoices(*entry.choices, entry.def.u.pd.num_choices);
}

PF_ParamIndex ParameterSet::SetChoice(std::string_view label, std::string_view choice) {
    const PF_ParamIndex index = IndexOf(label);
    Entry& entry = entries_[index];
    if (entry.def.param_type != PF_Param_POPUP) {
        throw ParameterError(Quoted(label) + " is not a popup");
    }
    const std::vector<std::string> items = Choices(index);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i] != choice) continue;
        // Has to come before the test for "(" alone, which a separator would match too.
        if (choice.substr(0, 2) == "(-") {
            throw ParameterError(Quoted(choice) + " is a separator line in " + Quoted(label) +
                                 ", not a choice");
        }
        if (choice.substr(0, 1) == "(") {
            throw ParameterError(Quoted(choice) + " is shown disabled in " + Quoted(label));
        }
        // Popup values count from 1, and separators and disabled items take up numbers: in
        // "A|(-|B", choosing B stores 3.
        entry.def.u.pd.value = static_cast<A_long>(i + 1);
        return index;
    }
    std::ostringstream message;
    message << Quoted(label) << " offers no choice " << Quoted(choice) << "; it offers";
    bool first = true;
    for (const std::string& item : items) {
        if (item.substr(0, 1) == "(") continue;
        message << (first ? " " : ", ") << Quoted(item);
        first = false;
    }
    throw ParameterError(message.str());
}

PF_ParamIndex ParameterSet::SetSlider(std::string_view label, double value) {
    const PF_ParamIndex index = IndexOf(label);
    if (entries_[index].def.param_type != PF_Param_FIX_SLIDER) {
        throw ParameterError(Quoted(label) + " is not a fixed slider");
    }
    PF_FixedSliderDef& slider = entries_[index].def.u.fd;
    const double fixed = std::round(value * kFixedOne);
    // The negated form also refuses NaN, for which both comparisons are false. Checking in double
    // keeps values that PF_Fixed cannot hold away from the cast below. The limits are 16.16 too,
    // so 0.75 is compared as 49152.
    if (!(fixed >= slider.valid_min && fixed <= slider.valid_max)) {
        std::ostringstream message;
        message << Quoted(label) << " takes " << slider.valid_min / kFixedOne << " to "
                << slider.valid_max / kFixedOne << ", not " << value;
        throw ParameterError(message.str());
    }
    slider.value = static_cast<PF_Fixed>(fixed);
    return index;
}

ParamArray ParameterSet::ForCommand(const PF_EffectWorld* input) const {
    ParamArray array;
    ForCommand(input, array);
    // Moving the array out keeps the vectors' buffers, so its pointers still refer to its own
    // definitions.
    return array;
}

// Popup copies keep pointing at choice text owned by the set, so the array is usable only while
// that text lives.
void ParameterSet::ForCommand(const PF_EffectWorld* input, ParamArray& array) const {
    array.defs_.clear();
    array.pointers_.clear();
    array.defs_.reserve(entries_.size());
    for (const Entry& entry : entries_) array.defs_.push_back(entry.def);
    // Copies the world record, not the pixels it points to. Without input the layer keeps the
    // zeroed world set up by the constructor.
    if (input != nullptr) array.defs_[0].u.ld = *input;
    // Pointers are taken once defs_ is complete, since growth could move definitions that were
    // already pointed to.
    for (PF_ParamDef& def : array.defs_) array.pointers_.push_back(&def);
}

}  // namespace afterglaze::refhost
