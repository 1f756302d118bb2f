/*
 * Builds the fixed scenarios as plain lists of steps; a runner elsewhere plays them. Short helpers
 * make the steps, one function makes each scenario, and LifecycleScenarios puts them together,
 * some of them once for each Transfer choice. Steps name an instance by the order of creation, so
 * the New that makes it must come earlier in the list. Only the overload that takes a path loads a
 * module, to read its popup.
 */
#include "validator/scenarios.h"

#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "reference_host/reference_host.h"
#include "validator/effect_rules.h"

namespace afterglaze::validator {
namespace {

// 1.0 in the 16.16 form that SetAccumulation takes.
constexpr A_long kFixedOne = 0x10000;
constexpr A_long kLongest = std::numeric_limits<A_long>::max();
constexpr A_long kMostNegative = std::numeric_limits<A_long>::min();

Step New() {
    return MakeStep(StepKind::NewInstance);
}

Step On(StepKind kind, int instance = 0) {
    return MakeStep(kind, instance);
}

Step Set(StepKind kind, A_long value, int instance = 0) {
    return MakeStep(kind, instance, value);
}

Step Choose(StepKind kind, std::string choice, int instance = 0) {
    return ChoiceStep(kind, std::move(choice), instance);
}

// The time argument replaces whatever time the frame carries.
Step RenderAt(A_long time, FrameSpec frame = {}, int instance = 0) {
    Step step = MakeStep(StepKind::Render, instance);
    step.frame = frame;
    step.frame.time = time;
    return step;
}

FrameSpec Frame(A_long width, A_long height, bool deep = false) {
    FrameSpec frame;
    frame.width = width;
    frame.height = height;
    frame.deep = deep;
    return frame;
}

// The default frame's size at 16 bits, so that next to a plain RenderAt only the depth differs.
FrameSpec Deep() {
    return Frame(37, 23, true);
}

Scenario OneInstance() {
    return {"one instance, frame by frame",
            {New(), RenderAt(0), RenderAt(1), RenderAt(2), RenderAt(3), On(StepKind::Setdown)}};
}

// Three instances with their own Transfer, size and depth render in turn, so that state shared
// between them by mistake would show in a neighbour's frames.
Scenario SideBySide() {
    Scenario scenario{"instances side by side", {New(), New(), New()}};
    scenario.steps.push_back(Choose(StepKind::SetTransfer, "Screen", 1));
    scenario.steps.push_back(Choose(StepKind::SetTransfer, "Composite Over - Classic", 2));
    for (A_long time = 0; time < 3; ++time) {
        scenario.steps.push_back(RenderAt(time, Frame(37, 23), 0));
        scenario.steps.push_back(RenderAt(time, Frame(20, 10, true), 1));
        scenario.steps.push_back(RenderAt(time, Frame(37, 23), 2));
    }
    scenario.steps.push_back(On(StepKind::Setdown, 1));
    scenario.steps.push_back(RenderAt(3, Frame(37, 23), 0));
    // Instance 1 is gone, but its number is not used again: this one is instance 3, as the steps
    // below call it.
    scenario.steps.push_back(New());
    scenario.steps.push_back(RenderAt(0, Frame(5, 7, true), 3));
    scenario.steps.push_back(RenderAt(3, Frame(37, 23), 2));
    scenario.steps.push_back(On(StepKind::Setdown, 0));
    scenario.steps.push_back(RenderAt(4, Frame(37, 23), 2));
    scenario.steps.push_back(RenderAt(1, Frame(5, 7, true), 3));
    return scenario;
}

// The first flatten is followed by a resetup, the second by a render straight away, as when a host
// saves a project and carries on. The times start again at 0 after the second.
Scenario FlattenAndRenderAgain() {
    return {"setup, renders, flatten, renders again, setdown",
            {New(), RenderAt(0), RenderAt(1), RenderAt(2), On(StepKind::Flatten),
             On(StepKind::Resetup), RenderAt(3), RenderAt(4), On(StepKind::Flatten), RenderAt(0),
             RenderAt(1), On(StepKind::Setdown)}};
}

// The times run on through both switches, so the depth is the one thing that breaks the sequence.
Scenario DepthSwitch() {
    return {
        "depth switch mid-sequence",
        {New(), RenderAt(0), RenderAt(1), RenderAt(2, Deep()), RenderAt(3, Deep()), RenderAt(4)}};
}

// 23x37 has as many pixels as 37x23, 851, so comparing pixel counts alone would miss the change.
// 1x1 then shrinks the frame, and the last render returns to the first size.
Scenario SizeChange() {
    return {"size change mid-sequence",
            {New(), RenderAt(0), RenderAt(1), RenderAt(2, Frame(23, 37)), RenderAt(3, Frame(1, 1)),
             RenderAt(4)}};
}

Scenario Times() {
    Scenario scenario{"times 0, negative, large and out of order", {New()}};
    // Next to ordinary steps such as 1 to 2, some neighbours lie further apart than A_long can
    // hold: 1 minus the most negative value overflows.
    for (A_long time : {0, -1, kMostNegative, 1, 2, 1000000, kLongest, 5, 3, 0, 1}) {
        scenario.steps.push_back(RenderAt(time));
    }
    return scenario;
}

// Each size starts again at time 0 and goes on to time 1, first at 8 bits and then at 16.
Scenario SmallSizes() {
    Scenario scenario{"sizes 1x1 and 37x23", {New()}};
    for (bool deep : {false, true}) {
        for (A_long time : {0, 1}) scenario.steps.push_back(RenderAt(time, Frame(1, 1, deep)));
        for (A_long time : {0, 1}) scenario.steps.push_back(RenderAt(time, Frame(37, 23, deep)));
    }
    return scenario;
}

Scenario EmptyFrames() {
    Scenario scenario{"empty frames", {New()}};
    for (const char* transfer : {"Blend", "Screen", "Blend - Classic"}) {
        scenario.steps.push_back(Choose(StepKind::SetTransfer, transfer));
        // No pixels at all, then no columns, then no rows. The output is empty as well, since its
        // size of 0 means the input's.
        for (const auto& [width, height] : {std::pair{0, 0}, {0, 5}, {5, 0}}) {
            for (A_long time : {0, 1})
                scenario.steps.push_back(RenderAt(time, Frame(width, height)));
        }
        // An ordinary 37x23 frame follows at the next time, to see the effect recover from the
        // empty ones.
        scenario.steps.push_back(RenderAt(2));
    }
    return scenario;
}

// The closing true marks the scenario heavy.
Scenario FullHd() {
    return {"size 1920x1080",
            {New(), RenderAt(0, Frame(1920, 1080)), RenderAt(1, Frame(1920, 1080)),
             RenderAt(0, Frame(1920, 1080, true)), RenderAt(1, Frame(1920, 1080, true))},
            true};
}

// Every Transfer choice at both depths, started afresh with each Clear To choice.
Scenario EveryClearTo(const std::string& transfer) {
    // The first five renders use the Clear To that a new instance starts with. The change to
    // Current Frame comes while the frames are 16-bit, and time 0 then starts the sequence anew;
    // the last render goes back to 8 bits.
    return {
        "Transfer \"" + transfer + "\"",
        {New(), Choose(StepKind::SetTransfer, transfer), RenderAt(0), RenderAt(1), RenderAt(2),
         RenderAt(3, Deep()), RenderAt(4, Deep()), Choose(StepKind::SetClearTo, "Current Frame"),
         RenderAt(0, Deep()), RenderAt(1, Deep()), RenderAt(2)}};
}

// Clear To is set once before Screen is chosen and once while Screen is in force. Renders from
// time 0 follow each setting, so that a fresh start happens under both.
Scenario ClearToWhileDisabled() {
    return {"Clear To kept while disabled",
            {New(), Choose(StepKind::SetClearTo, "Current Frame"),
             Choose(StepKind::SetTransfer, "Screen"), RenderAt(0), RenderAt(1),
             Choose(StepKind::SetClearTo, "Transparent"), RenderAt(0), RenderAt(1)}};
}

Scenario AccumulationValues(const std::string& transfer) {
    Scenario scenario{"Accumulation values, \"" + transfer + "\"",
                      {New(), Choose(StepKind::SetTransfer, transfer)}};
    A_long time = 0;
    // Both ends come first, then the values one unit inside them, then a quarter, a half and three
    // quarters: 0x4000 of 0x10000 is 0.25.
    for (A_long value : {0, kFixedOne, 1, kFixedOne - 1, 0x4000, 0x8000, 0xC000}) {
        scenario.steps.push_back(Set(StepKind::SetAccumulation, value));
        // Time never goes back, so each value takes over a sequence already under way: seven
        // values with two renders each use times 0 to 13.
        scenario.steps.push_back(RenderAt(time++));
        scenario.steps.push_back(RenderAt(time++));
    }
    return scenario;
}

// Covers the three layouts with tight rows on at least one side; padded on both sides is the
// default that the other scenarios use. Time counts on through Transfer, depth and layout, from 0
// to 17.
Scenario RowStrides() {
    const auto rows = [](bool deep, pixels::RowLayout input, pixels::RowLayout output) {
        FrameSpec frame = Frame(37, 23, deep);
        frame.inputRows = input;
        frame.outputRows = output;
        return frame;
    };
    using pixels::RowLayout;
    Scenario scenario{"row strides", {New()}};
    A_long time = 0;
    for (const char* transfer : {"Blend", "Difference", "Blend - Classic"}) {
        scenario.steps.push_back(Choose(StepKind::SetTransfer, transfer));
        for (bool deep : {false, true}) {
            scenario.steps.push_back(
                RenderAt(time++, rows(deep, RowLayout::Tight, RowLayout::Padded)));
            scenario.steps.push_back(
                RenderAt(time++, rows(deep, RowLayout::Padded, RowLayout::Tight)));
            scenario.steps.push_back(
                RenderAt(time++, rows(deep, RowLayout::Tight, RowLayout::Tight)));
        }
    }
    return scenario;
}

Scenario IgnoredCommands() {
    Scenario scenario{"commands the effect ignores", {New()}};
    // Sent as bare numbers, the extremes included. The renders further down show whether the
    // instance still works after them.
    for (A_long command : {2, 6, 10, 12, 15, 16, 1000, -1, kMostNegative}) {
        scenario.steps.push_back(Set(StepKind::OtherCommand, command));
    }
    scenario.steps.push_back(On(StepKind::About));
    scenario.steps.push_back(On(StepKind::Options));
    scenario.steps.push_back(RenderAt(0));
    scenario.steps.push_back(Set(StepKind::OtherCommand, PF_Cmd_FRAME_SETUP));
    scenario.steps.push_back(Set(StepKind::OtherCommand, PF_Cmd_FRAME_SETDOWN));
    scenario.steps.push_back(RenderAt(1));
    return scenario;
}

// Sends setup to an instance that already has its data: after renders, twice in a row, and after a
// flatten without a resetup. A render follows each case.
Scenario SetupAgain() {
    return {"sequence setup again",
            {New(), RenderAt(0), RenderAt(1), On(StepKind::SetupAgain), RenderAt(2),
             On(StepKind::SetupAgain), On(StepKind::SetupAgain), RenderAt(3), On(StepKind::Flatten),
             On(StepKind::SetupAgain), RenderAt(4)}};
}

// Flattens twice in a row before the resetup. The second instance is set down right after it is
// made, with nothing in between.
Scenario NoRenders() {
    return {"flatten and set down without rendering",
            {New(), On(StepKind::Flatten), On(StepKind::Flatten), On(StepKind::Resetup),
             On(StepKind::Setdown), New(), On(StepKind::Setdown, 1)}};
}

Scenario OutputOfAnotherSize() {
    // The input stays 37x23; only the output's size is given.
    const auto into = [](A_long width, A_long height) {
        FrameSpec frame;
        frame.outputWidth = width;
        frame.outputHeight = height;
        return frame;
    };
    // Covers an output one pixel wider, one taller, and one smaller both ways. Ordinary renders
    // come between the Transfer choices, so each choice must also get back to matching sizes.
    return {"output of another size than the input",
            {New(), Choose(StepKind::SetTransfer, "Blend - Classic"), RenderAt(0), RenderAt(1),
             RenderAt(2, into(38, 23)), RenderAt(3, into(37, 24)), RenderAt(4),
             Choose(StepKind::SetTransfer, "Blend"), RenderAt(5, into(38, 23)), RenderAt(6),
             Choose(StepKind::SetTransfer, "Screen"), RenderAt(7, into(36, 22)), RenderAt(8)}};
}

// Only the Classic choices: the host's own services refuse worlds of two depths.
Scenario InputOfOtherDepth() {
    // deep is the output's depth: this frame is a 16-bit output with an 8-bit input, and
    // otherShallow is the reverse.
    FrameSpec other = Deep();
    other.inputOfOtherDepth = true;
    FrameSpec otherShallow;
    otherShallow.inputOfOtherDepth = true;
    Scenario scenario{"input of another depth than the output",
                      {New(), Choose(StepKind::SetTransfer, "Blend - Classic"), RenderAt(0, Deep()),
                       RenderAt(1, Deep()), RenderAt(2, other),
                       Choose(StepKind::SetTransfer, "Composite Under - Classic"),
                       RenderAt(3, other), RenderAt(4), RenderAt(5, otherShallow)}};
    scenario.breaksProtocol = true;
    return scenario;
}

// Renders nothing, so what it exercises is the handling of parameters and their UI. The extra
// UpdateParamsUi after each choice comes when nothing has changed since.
Scenario ParameterChanges(const std::vector<std::string>& transferChoices) {
    Scenario scenario{"parameter changes", {New()}};
    for (const std::string& transfer : transferChoices) {
        scenario.steps.push_back(Choose(StepKind::SetTransfer, transfer));
        scenario.steps.push_back(On(StepKind::UpdateParamsUi));
    }
    for (A_long value : {0, kFixedOne, 0x8000}) {
        scenario.steps.push_back(Set(StepKind::SetAccumulation, value));
    }
    scenario.steps.push_back(Choose(StepKind::SetClearTo, "Current Frame"));
    scenario.steps.push_back(Choose(StepKind::SetClearTo, "Transparent"));
    return scenario;
}

}  // namespace

// Gives 21 scenarios plus one for each choice that is not a separator. An empty list still gives
// the 21, whose Transfer names are written out in this file: an item renamed in the module must be
// renamed here too.
std::vector<Scenario> LifecycleScenarios(const std::vector<std::string>& transferItems) {
    std::vector<std::string> transferChoices;
    for (const std::string& item : transferItems) {
        // A separator takes a place in the popup but cannot be chosen.
        if (!IsSeparator(item)) transferChoices.push_back(item);
    }
    std::vector<Scenario> scenarios = {OneInstance(), SideBySide(),  FlattenAndRenderAgain(),
                                       DepthSwitch(), SizeChange(),  Times(),
                                       SmallSizes(),  EmptyFrames(), FullHd()};
    for (const std::string& transfer : transferChoices) {
        scenarios.push_back(EveryClearTo(transfer));
    }
    scenarios.push_back(ClearToWhileDisabled());
    for (const char* transfer :
         {"Blend", "Screen", "Blend - Classic", "Composite Under - Classic"}) {
        scenarios.push_back(AccumulationValues(transfer));
    }
    scenarios.push_back(RowStrides());
    scenarios.push_back(IgnoredCommands());
    scenarios.push_back(SetupAgain());
    scenarios.push_back(NoRenders());
    scenarios.push_back(OutputOfAnotherSize());
    scenarios.push_back(ParameterChanges(transferChoices));
    scenarios.push_back(InputOfOtherDepth());
    return scenarios;
}

std::vector<Scenario> LifecycleScenarios(const std::filesystem::path& module) {
    // Declared before the effect that is built on it, so that it is destroyed after it. The
    // scenarios hold strings of their own and outlive both.
    refhost::HostServices host;
    const refhost::Effect effect(module, host);
    const refhost::ParameterSet& params = effect.parameters();
    return LifecycleScenarios(params.Choices(params.IndexOf(kTransfer)));
}

}  // namespace afterglaze::validator
