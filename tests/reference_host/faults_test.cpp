// Fault injection: every host call is counted, and exactly the chosen call of a kind fails
// with the chosen code. Driving the loaded module, each call a path makes is failed in turn.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "reference_host/reference_host.h"

namespace {

using namespace afterglaze::refhost;
using namespace afterglaze::pixels;

// Arms the host's CallLedger to fail one numbered call, then checks how the ledger, the host's
// tables and the loaded effect answer. RenderFaultTest first runs a render path without a fault to
// learn how often each kind is called, then repeats the whole run once for each of those calls
// with that one failing. Each repeat makes its own host, effect and instance, so no fault carries
// over. The other tests place single faults in registration, parameter setup, sequence setup and
// an interface update, and pin down the calls of one steady render.
const char kModulePath[] = AFTERGLAZE_MODULE_PATH;

// Must differ from PF_Err_NONE, which FailCall refuses, and from codes the effect answers with by
// itself, such as PF_Err_OUT_OF_MEMORY. Otherwise a test could not tell whose code came back.
constexpr PF_Err kInjected = 9301;

TEST(CallLedger, FailsExactlyTheChosenCallOfThatKind) {
    CallLedger ledger;
    ledger.Record(HostCall::Copy);
    // The position counts from the moment of arming. One Copy is already recorded, so 2 means the
    // third Copy overall, and the Fill in between does not advance it.
    ledger.FailCall(HostCall::Copy, 2, kInjected);

    EXPECT_EQ(ledger.Record(HostCall::Copy), PF_Err_NONE);
    EXPECT_EQ(ledger.Record(HostCall::Fill), PF_Err_NONE);
    EXPECT_EQ(ledger.Record(HostCall::Copy), kInjected);
    EXPECT_EQ(ledger.Record(HostCall::Copy), PF_Err_NONE);
    // A failed call counts like any other: four copies, one of them failed, and one fill make 5.
    EXPECT_EQ(ledger.Count(HostCall::Copy), 4);
    EXPECT_EQ(ledger.TotalCount(), 5);
    EXPECT_EQ(ledger.FaultsFired(), 1);
}

TEST(CallLedger, RefusesFaultsThatCannotBeReported) {
    CallLedger ledger;
    // The square root and the unlock return no error code, so a fault in them could not reach the
    // caller. Positions start at 1, and a fault of PF_Err_NONE would look like success.
    EXPECT_THROW(ledger.FailCall(HostCall::AnsiSqrt, 1, kInjected), std::invalid_argument);
    EXPECT_THROW(ledger.FailCall(HostCall::UnlockHandle, 1, kInjected), std::invalid_argument);
    EXPECT_THROW(ledger.FailCall(HostCall::Copy, 0, kInjected), std::invalid_argument);
    EXPECT_THROW(ledger.FailCall(HostCall::Copy, 1, PF_Err_NONE), std::invalid_argument);
}

TEST(InjectedFaults, AFailedCallDoesNoWork) {
    HostServices host;
    ParameterSet params;
    auto active = host.Activate(params);
    // Faults for different kinds can be armed side by side, and each waits for its own kind.
    host.calls().FailCall(HostCall::NewHandle, 1, kInjected);
    host.calls().FailCall(HostCall::NewWorld, 1, kInjected);

    // A null handle is the only sign of failure this call can give, so the chosen code is lost
    // here, while new_world returns it.
    EXPECT_EQ(host.utils()->host_new_handle(128), nullptr);
    PF_EffectWorld world{};
    EXPECT_EQ(host.utils()->new_world(active.effectRef(), 4, 4, 0, &world), kInjected);
    EXPECT_EQ(world.data, nullptr);
    EXPECT_EQ(host.handles().LiveCount(), 0u);
    EXPECT_EQ(host.LiveWorlds(), 0u);

    PF_Handle handle = host.utils()->host_new_handle(128);  // the next one succeeds
    EXPECT_NE(handle, nullptr);
    host.utils()->host_dispose_handle(handle);
}

// How the effect answers when the nth call of a kind fails: with the host's code for calls
// that return one, with PF_Err_OUT_OF_MEMORY when host_new_handle gives no handle, and not at
// all for host_lock_handle, whose result it does not use.
PF_Err ExpectedAnswer(HostCall call) {
    switch (call) {
        case HostCall::NewHandle:
            return PF_Err_OUT_OF_MEMORY;
        case HostCall::LockHandle:
            return PF_Err_NONE;
        default:
            return kInjected;
    }
}

// Describes the state in which the render under test finds the instance. A null transfer leaves
// that popup at its default. A time below 0 means that no render comes before, so the render under
// test is the instance's first and takes place at time 0.
struct RenderPath {
    const char* name;
    const char* transfer;
    const char* clearTo;
    PixelDepth depth;
    A_long time;   // of the render under test, after one at time 0
    bool resized;  // the frame under test is larger than the one before
};

// With a first render at 0, a time of 3 continues the sequence, while a second render at 0
// restarts it. The names become part of the test names, so they must be unique and contain no
// spaces or punctuation.
const RenderPath kPaths[] = {
    {"FirstFrameOfAnInstance", nullptr, "Transparent", PixelDepth::Bits8, -1, false},
    {"BlendSteadyState", "Blend", "Transparent", PixelDepth::Bits16, 3, false},
    {"TransferSteadyState", "Luminosity", "Transparent", PixelDepth::Bits8, 3, false},
    {"RestartToTransparent", "Screen", "Transparent", PixelDepth::Bits16, 0, false},
    {"RestartToTheCurrentFrame", "Blend", "Current Frame", PixelDepth::Bits8, 0, false},
    {"ResizeRecreatesTheWorld", "Composite Over - Classic", "Transparent", PixelDepth::Bits16, 2,
     true},
};

class RenderFaultTest : public testing::TestWithParam<RenderPath> {
  protected:
    // A fresh host and instance, taken to the render under test; returns the host's counts
    // for that render, or the effect's answer when fault is armed.
    struct Outcome {
        PF_Err err = PF_Err_NONE;
        CallLedger counts;
        int faultsFired = 0;
        std::size_t liveHandlesAfterSetdown = 0;
        std::size_t liveWorldsAfterSetdown = 0;
    };

    // With nth at 0 no fault is armed and call has no effect, which is how the clean run is made.
    Outcome Run(HostCall call = HostCall::Copy, int nth = 0) const {
        const RenderPath& path = GetParam();
        HostServices host;
        Effect effect(kModulePath, host);
        Outcome outcome;
        {
            // The scope ends the instance before the live counts are read, so they show what its
            // set-down left behind. Host and effect outlive it.
            EffectInstance instance(effect);
            if (path.transfer) instance.SetChoice("Transfer", path.transfer);
            instance.SetChoice("Clear To", path.clearTo);
            Image input(6, 5, path.depth);
            Image output(6, 5, path.depth);
            DrawMovingPattern(input, 0);
            if (path.time >= 0) instance.Render(input, output, 0);
            Image larger(path.resized ? 7 : 6, 5, path.depth);
            Image largerOutput(larger.width(), 5, path.depth);
            DrawMovingPattern(larger, 1);

            // Setup, the parameter changes and the earlier render made calls of their own.
            // Dropping them makes the counts cover only the render under test.
            host.calls().ResetCounts();
            if (nth > 0) host.calls().FailCall(call, nth, kInjected);
            try {
                instance.Render(larger, largerOutput, path.time < 0 ? 0 : path.time);
            } catch (const CommandError& error) {
                EXPECT_EQ(error.command(), PF_Cmd_RENDER);
                outcome.err = error.code();
            }
            // Copied while the instance still exists, because its set-down makes further host
            // calls that do not belong to the render.
            outcome.counts = host.calls();
            outcome.faultsFired = host.calls().FaultsFired();
        }
        outcome.liveHandlesAfterSetdown = host.handles().LiveCount();
        outcome.liveWorldsAfterSetdown = host.LiveWorlds();
        return outcome;
    }
};

TEST_P(RenderFaultTest, EachCallOfThePathFailedInTurnReachesTheHostAndLeaksNothing) {
    const Outcome clean = Run();
    ASSERT_EQ(clean.err, PF_Err_NONE);
    int tried = 0;
    for (std::size_t kind = 0; kind < kHostCallKinds; ++kind) {
        const HostCall call = static_cast<HostCall>(kind);
        // Skips the kinds that have no way to report an error, for which FailCall would throw.
        if (!CanFail(call)) continue;
        // The clean run sets the bound: if it made two copies, the path is run twice more, failing
        // the first copy and then the second. A kind that was not called has a count of 0 and gets
        // no run.
        for (int nth = 1; nth <= clean.counts.Count(call); ++nth) {
            SCOPED_TRACE(std::string(HostCallName(call)) + " #" + std::to_string(nth));
            const Outcome failed = Run(call, nth);
            // A value of 0 would mean that the run never got to its nth call, so the checks below
            // would say nothing about the fault.
            EXPECT_EQ(failed.faultsFired, 1);
            EXPECT_EQ(failed.err, ExpectedAnswer(call));
            EXPECT_EQ(failed.liveHandlesAfterSetdown, 0u);
            // The effect forgets a world whose dispose_world failed, so only the host can
            // reclaim it.
            EXPECT_EQ(failed.liveWorldsAfterSetdown, call == HostCall::DisposeWorld ? 1u : 0u);
            ++tried;
        }
    }
    // Without this, a clean run that made no calls would let the test pass with nothing tried.
    EXPECT_GT(tried, 0);
}

INSTANTIATE_TEST_SUITE_P(RenderPaths, RenderFaultTest, testing::ValuesIn(kPaths),
                         [](const auto& info) { return std::string(info.param.name); });

// The number of host calls a steady-state render makes, so that a change to it is noticed.
TEST(CallCounts, ASteadyStateTransferRenderMakesTwoCopiesOneTransferAndOneUnlock) {
    HostServices host;
    Effect effect(kModulePath, host);
    EffectInstance instance(effect);
    instance.SetChoice("Transfer", "Screen");
    Image input(4, 4, PixelDepth::Bits8);
    Image output(4, 4, PixelDepth::Bits8);
    instance.Render(input, output, 0);
    host.calls().ResetCounts();

    instance.Render(input, output, 1);

    EXPECT_EQ(host.calls().Count(HostCall::AnsiSqrt), 1);
    EXPECT_EQ(host.calls().Count(HostCall::Copy), 2);
    EXPECT_EQ(host.calls().Count(HostCall::TransferRect), 1);
    EXPECT_EQ(host.calls().Count(HostCall::UnlockHandle), 1);
    // The four counts above add up to 1 + 2 + 1 + 1 = 5, so no other kind was called. A steady
    // render therefore makes no new handle or world.
    EXPECT_EQ(host.calls().TotalCount(), 5);
}

TEST(RegistrationFaults, TheCallbacksErrorIsReturnedUnchanged) {
    HostServices host;
    const EffectModule module(kModulePath);
    ParameterSet params;
    // Registration is called by hand here, so the test has to provide the active host itself;
    // without one, calls are neither counted nor failed.
    auto active = host.Activate(params);
    host.calls().FailCall(HostCall::Registration, 1, kInjected);

    const RegistrationRecord record =
        CallRegistration(module.registrationEntry(), host.basicSuite());

    EXPECT_EQ(record.result, kInjected);
    // The failed callback recorded nothing, so the record shows no call although the effect did
    // make one.
    EXPECT_EQ(record.callbackCalls, 0);
}

TEST(SetupFaults, AFailedParameterSetupIsReportedAndTheEffectSetDown) {
    HostServices host;
    // Has to be armed before the Effect exists, because its constructor already runs the parameter
    // setup.
    host.calls().FailCall(HostCall::AddParam, 2, kInjected);
    try {
        Effect effect(kModulePath, host);
        FAIL() << "the effect was set up";
    } catch (const CommandError& error) {
        EXPECT_EQ(error.command(), PF_Cmd_PARAMS_SETUP);
        EXPECT_EQ(error.code(), kInjected);
    }
    // The setup stops at the failure, so the effect's third parameter is never added.
    EXPECT_EQ(host.calls().Count(HostCall::AddParam), 2);
}

TEST(SetupFaults, AnInstanceWithoutSequenceDataIsNotMade) {
    HostServices host;
    Effect effect(kModulePath, host);
    // Armed after the effect is set up, so the first handle from here on is the one for the
    // instance's sequence data.
    host.calls().FailCall(HostCall::NewHandle, 1, kInjected);
    try {
        EffectInstance instance(effect);
        FAIL() << "the instance was made";
    } catch (const CommandError& error) {
        EXPECT_EQ(error.command(), PF_Cmd_SEQUENCE_SETUP);
        // The effect sees only a null handle, not the injected code, and answers with a code of
        // its own.
        EXPECT_EQ(error.code(), PF_Err_OUT_OF_MEMORY);
    }
    EXPECT_EQ(host.handles().LiveCount(), 0u);
}

TEST(SetupFaults, AMissingParamUtilsSuiteFailsTheInterfaceUpdate) {
    HostServices host;
    Effect effect(kModulePath, host);
    EffectInstance instance(effect);
    host.calls().FailCall(HostCall::AcquireSuite, 1, kInjected);
    try {
        instance.SetChoice("Transfer", "Add");
        FAIL() << "the change was accepted";
    } catch (const CommandError& error) {
        EXPECT_EQ(error.command(), PF_Cmd_USER_CHANGED_PARAM);
        // Unlike a failed call in a render, a failed acquire does not pass the host's code on: the
        // effect answers with this one.
        EXPECT_EQ(error.code(), PF_Err_BAD_CALLBACK_PARAM);
    }
    // Popup values count from 1, so "Add" is the fifth choice.
    EXPECT_EQ(instance.parameters().At(1).u.pd.value, 5);  // the user's value stands
    EXPECT_EQ(host.OutstandingSuites(), 0);
}

}  // namespace
