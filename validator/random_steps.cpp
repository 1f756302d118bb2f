/*
 * Draws one step at a time from a Choices source and turns the draws into commands, frames, popup
 * items and host failures. Next picks a live instance, rolls for the kind of step, and calls the
 * helpers that fill in what that kind needs. NextFrame remembers each instance's frame between
 * calls, so that most renders carry on a sequence. Every decision takes draws in a fixed order: an
 * added, dropped or moved draw changes what an existing seed replays.
 */
#include "validator/random_steps.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "validator/effect_rules.h"
#include "validator/input_frames.h"

namespace afterglaze::validator {
namespace {

using refhost::HostCall;

// Fault draws from this list by position, so reordering or extending it changes the failures that
// a seed gives.
constexpr HostCall kFailingCalls[] = {
    HostCall::NewHandle,    HostCall::LockHandle,   HostCall::NewWorld, HostCall::DisposeWorld,
    HostCall::Copy,         HostCall::Fill,         HostCall::Blend,    HostCall::TransferRect,
    HostCall::AcquireSuite, HostCall::UpdateParamUI};

// Commands a host may send that the effect has nothing to do for.
constexpr A_long kIgnoredCommands[] = {PF_Cmd_UNUSED_0,
                                       PF_Cmd_SEQUENCE_RESETUP,
                                       PF_Cmd_FRAME_SETUP,
                                       PF_Cmd_FRAME_SETDOWN,
                                       15,
                                       99,
                                       -1,
                                       std::numeric_limits<A_long>::min()};

}  // namespace

// The state is a plain counter and Mix does the scattering. A bound of 0 gives 0, avoids a
// division by zero and leaves the state where it was.
uint32_t SeededChoices::Below(uint32_t bound) {
    return bound == 0 ? 0 : static_cast<uint32_t>(Mix(state_++) % bound);
}

// The list must not be empty: there would be no element for the index to name.
A_long RandomSteps::Pick(std::initializer_list<A_long> values) {
    return values.begin()[choices_.Below(static_cast<uint32_t>(values.size()))];
}

std::string RandomSteps::PickItem(const std::vector<std::string>& items) {
    // all_of is true for an empty list too. Without this return, a popup of separators alone would
    // keep the loop below going for ever.
    if (std::all_of(items.begin(), items.end(), IsSeparator)) return {};
    std::string item;
    do {
        item = items[choices_.Below(static_cast<uint32_t>(items.size()))];
    } while (IsSeparator(item));
    return item;
}

// The draw is a position among the live instances, not an instance number: with 0 and 2 live, a
// draw of 1 gives instance 2. With none live it gives -1 and draws nothing.
int RandomSteps::LiveInstance(const EffectDriver& driver) {
    std::vector<int> live;
    for (int instance = 0; instance < driver.instanceCount(); ++instance) {
        if (driver.IsLive(instance)) live.push_back(instance);
    }
    return live.empty() ? -1 : live[choices_.Below(static_cast<uint32_t>(live.size()))];
}

FrameSpec RandomSteps::NextFrame(int instance) {
    const auto last = lastFrames_.find(instance);
    FrameSpec frame = last != lastFrames_.end() ? last->second : FrameSpec{};
    // Zero lets the output follow the input's size, also when that size is drawn anew below.
    frame.outputWidth = frame.outputHeight = 0;
    const uint32_t roll = choices_.Below(100);
    // Of 100 rolls, 8 start a new size and depth, 4 flip the depth, 8 jump in time, and 80 go on
    // with the next frame. An instance without a remembered frame takes the first branch whatever
    // the roll.
    if (last == lastFrames_.end() || roll < 8) {
        frame.width = 1 + static_cast<A_long>(choices_.Below(options_.maxSide));
        frame.height = 1 + static_cast<A_long>(choices_.Below(options_.maxSide));
        frame.deep = Chance(50);
        frame.time = 0;
    } else if (roll < 12) {
        frame.deep = !frame.deep;
    } else if (roll < 20) {
        frame.time = Pick({0, -1, -1000, std::numeric_limits<A_long>::min(), 100000,
                           std::numeric_limits<A_long>::max()});
    }
    frame.inputRows = Chance(20) ? pixels::RowLayout::Tight : pixels::RowLayout::Padded;
    frame.outputRows = Chance(20) ? pixels::RowLayout::Tight : pixels::RowLayout::Padded;
    lastFrames_[instance] = frame;
    // Remembered before the output is resized below, so an odd output lasts for one render. At the
    // largest time the counter stays put, as one more would overflow.
    if (frame.time < std::numeric_limits<A_long>::max()) ++lastFrames_[instance].time;
    if (Chance(4)) {
        // A host that passes an output one pixel off the input's size.
        frame.outputWidth = frame.width + Pick({-1, 1, 0});
        // Exactly one side differs, by one pixel: from 37x23 the output is 36x23, 38x23 or 37x24.
        frame.outputHeight = frame.height + (frame.outputWidth == frame.width ? 1 : 0);
        // An input of width 1 can give 0 here, which would mean the input's own width, so it
        // becomes 2.
        if (frame.outputWidth < 1) frame.outputWidth = frame.width + 1;
    }
    return frame;
}

refhost::CallFault RandomSteps::Fault() {
    refhost::CallFault fault;
    fault.call = kFailingCalls[choices_.Below(std::size(kFailingCalls))];
    fault.nth = 1 + static_cast<int>(choices_.Below(3));
    fault.code =
        static_cast<PF_Err>(Pick({kInjectedError, PF_Interrupt_CANCEL, PF_Err_OUT_OF_MEMORY, -1,
                                  std::numeric_limits<A_long>::min()}));
    fault.everyLaterCall = Chance(30);
    return fault;
}

Step RandomSteps::Next(const EffectDriver& driver) {
    if (transferItems_.empty()) {
        transferItems_ = driver.PopupItems(kTransfer);
        clearToItems_ = driver.PopupItems(kClearTo);
    }
    Step step;
    const int instance = LiveInstance(driver);
    const uint32_t roll = choices_.Below(100);
    int live = 0;
    for (int i = 0; i < driver.instanceCount(); ++i) live += driver.IsLive(i) ? 1 : 0;
    // With the maximum live, a roll below 5 falls through to the render branch. The thresholds
    // below are cumulative: 55 to 62 sets Transfer, 8 rolls in 100.
    if (instance < 0 || (roll < 5 && live < options_.maxInstances)) {
        step.kind = StepKind::NewInstance;
    } else {
        step.instance = instance;
        if (roll < 55) {
            step.kind = StepKind::Render;
            step.frame = NextFrame(instance);
        } else if (roll < 63) {
            step.kind = StepKind::SetTransfer;
            step.choice = PickItem(transferItems_);
        } else if (roll < 69) {
            step.kind = StepKind::SetAccumulation;
            // The bound is one past 0x10000 so that full accumulation can be drawn; the two ends
            // also get a share of their own.
            step.value =
                Chance(30) ? Pick({0, 0x10000}) : static_cast<A_long>(choices_.Below(0x10000 + 1));
        } else if (roll < 73) {
            step.kind = StepKind::SetClearTo;
            step.choice = PickItem(clearToItems_);
        } else if (roll < 77) {
            step.kind = StepKind::UpdateParamsUi;
        } else if (roll < 81) {
            step.kind = StepKind::Setdown;
            lastFrames_.erase(instance);
        } else if (roll < 86) {
            step.kind = StepKind::Flatten;
        } else if (roll < 89) {
            step.kind = StepKind::Resetup;
        } else if (roll < 92) {
            step.kind = StepKind::SetupAgain;
        } else if (roll < 95) {
            step.kind = Chance(50) ? StepKind::About : StepKind::Options;
        } else {
            step.kind = StepKind::OtherCommand;
            step.value = kIgnoredCommands[choices_.Below(std::size(kIgnoredCommands))];
        }
    }
    // With host failures off, Chance is not called and takes no draw, so the same seed then gives
    // other steps.
    if (options_.hostFailures && Chance(15)) step.fault = Fault();
    return step;
}

}  // namespace afterglaze::validator
