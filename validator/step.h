// One thing a host does to the effect: the unit of every scenario, random sequence and fuzz
// input.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pixel_services/pixel_store.h"
#include "reference_host/call_ledger.h"

namespace afterglaze::validator {

// The code the validator injects unless told otherwise: one the effect never makes itself, so
// that an injected failure and the effect's own cannot be told apart by accident.
inline constexpr PF_Err kInjectedError = 0x7E57;

enum class StepKind {
    NewInstance,      // SEQUENCE_SETUP for a new instance, then UPDATE_PARAMS_UI
    SetupAgain,       // SEQUENCE_SETUP with the instance's block passed in
    Render,           // RENDER of frame
    Flatten,          // SEQUENCE_FLATTEN, as before a project is saved
    Resetup,          // SEQUENCE_RESETUP, as after it is opened
    Setdown,          // SEQUENCE_SETDOWN: the instance is gone
    SetTransfer,      // choice; then USER_CHANGED_PARAM and UPDATE_PARAMS_UI
    SetAccumulation,  // value: 16.16, 0 to 0x10000; then UPDATE_PARAMS_UI
    SetClearTo,       // choice; then UPDATE_PARAMS_UI
    UpdateParamsUi,   // UPDATE_PARAMS_UI with nothing changed
    About,
    Options,
    OtherCommand,  // value: a command number the effect answers without doing anything
};

struct FrameSpec {
    A_long width = 37;
    A_long height = 23;
    bool deep = false;
    A_long time = 0;
    pixels::RowLayout inputRows = pixels::RowLayout::Padded;
    pixels::RowLayout outputRows = pixels::RowLayout::Padded;
    // A host that passes an output of another size than the input; 0 means the input's.
    A_long outputWidth = 0;
    A_long outputHeight = 0;
    // A host that breaks the protocol: the input at the other depth than the output.
    bool inputOfOtherDepth = false;

    A_long OutputWidth() const { return outputWidth ? outputWidth : width; }
    A_long OutputHeight() const { return outputHeight ? outputHeight : height; }
};

struct Step {
    StepKind kind = StepKind::Render;
    int instance = 0;  // instances are numbered in the order they were made
    FrameSpec frame;
    A_long value = 0;
    std::string choice;  // a popup item as the module names it, "Screen"
    // Armed just before the step and disarmed after it; counted from the step's start.
    std::optional<refhost::CallFault> fault;
};

// A step of kind on an instance, with the value it sets or sends.
inline Step MakeStep(StepKind kind, int instance = 0, A_long value = 0) {
    Step step;
    step.kind = kind;
    step.instance = instance;
    step.value = value;
    return step;
}

// SetTransfer or SetClearTo: the popup set to choice.
inline Step ChoiceStep(StepKind kind, std::string choice, int instance = 0) {
    Step step = MakeStep(kind, instance);
    step.choice = std::move(choice);
    return step;
}

// "PF_Cmd_RENDER of instance 0, 37x23 8-bit at time 2"
std::string Describe(const Step& step);

struct Scenario {
    std::string name;
    std::vector<Step> steps;
    bool heavy = false;  // large frames: its failure points run at the strictest level only
    // A host that breaks the protocol, which the effect need not serve well but must survive:
    // the protocol breaks check runs it, at the strictest level.
    bool breaksProtocol = false;
};

}  // namespace afterglaze::validator
