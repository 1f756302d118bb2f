// The host's copy of an effect's parameters: index 0 is the input layer, then the definitions
// the effect declared with add_param, each with its current value.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hostapi/pf_effect_api.h"

namespace afterglaze::refhost {

// The array passed with one command: copies of the host's definitions, so that nothing the
// effect does to them changes the host's copy.
class ParamArray {
  public:
    ParamArray() = default;
    ParamArray(ParamArray&&) = default;
    ParamArray& operator=(ParamArray&&) = default;
    ParamArray(const ParamArray&) = delete;  // the pointers refer to this array's own copies
    ParamArray& operator=(const ParamArray&) = delete;

    PF_ParamDef** data() { return pointers_.data(); }
    PF_ParamDef& operator[](std::size_t index) { return defs_[index]; }

  private:
    friend class ParameterSet;
    std::vector<PF_ParamDef> defs_;
    std::vector<PF_ParamDef*> pointers_;
};

class ParameterSet {
  public:
    ParameterSet();  // the input layer alone

    // inter.add_param: index -1 (or the next index) appends a copy of def. The label is kept
    // zero-terminated and a popup's choice text is copied, so that neither depends on the
    // effect's memory.
    PF_Err Declare(PF_ParamIndex index, const PF_ParamDef* def);

    // PF_UpdateParamUI: def replaces the host's definition at index, all but the value, which
    // only the user changes.
    PF_Err UpdateUI(PF_ParamIndex index, const PF_ParamDef* def);

    // Including the input layer.
    A_long Count() const { return static_cast<A_long>(entries_.size()); }
    const PF_ParamDef& At(PF_ParamIndex index) const;
    std::string Label(PF_ParamIndex index) const;

    // Throws ParameterError naming the labels there are.
    PF_ParamIndex IndexOf(std::string_view label) const;

    // The popup's items as the host shows them, "(-" separators included; the first
    // num_choices items of the choice text.
    std::vector<std::string> Choices(PF_ParamIndex index) const;

    // Sets a popup by the text of a choice it offers. Throws ParameterError for an unknown
    // label, a parameter that is no popup, or an item that is not offered: unknown, a "(-"
    // separator line, or an item shown disabled ("(" in front).
    PF_ParamIndex SetChoice(std::string_view label, std::string_view choice);

    // Sets a fixed slider to value (in its own units, 0.75 for 75 %), rounded to the nearest
    // 16.16 value. Throws ParameterError for an unknown label, a parameter that is no fixed
    // slider, or a value outside valid_min..valid_max.
    PF_ParamIndex SetSlider(std::string_view label, double value);

    // Copies of every definition, with input as the layer's world (or an empty layer).
    ParamArray ForCommand(const PF_EffectWorld* input) const;
    // The same into `array`, reusing its memory.
    void ForCommand(const PF_EffectWorld* input, ParamArray& array) const;

  private:
    struct Entry {
        PF_ParamDef def;
        // Shared by copies of the set, and never moved, so namesptr stays valid.
        std::shared_ptr<const std::string> choices;
    };

    void CheckIndex(PF_ParamIndex index) const;

    std::vector<Entry> entries_;
};

}  // namespace afterglaze::refhost
