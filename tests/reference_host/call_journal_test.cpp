// The call ledger over every table the host hands an effect: the calls it journals in the
// order they were made, the ones it fails, and the worlds whose refused disposal it excuses.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "reference_host/reference_host.h"

namespace afterglaze::refhost {
namespace {

// Fail rejects PF_Err_NONE, so the code must be nonzero. Tests look for this exact value to
// recognise an injected failure.
constexpr PF_Err kInjected = 4711;

class CallJournalTest : public ::testing::Test {
  protected:
    // Journaling is off until asked for. The members are built before this body runs, so the
    // journal begins after the activation.
    CallJournalTest() { host_.calls().StartJournal(); }

    // Goes through the host's own table, as an effect would, because that is where the ledger
    // counts and fails calls.
    PF_Err Copy() {
        return host_.utils()->copy(active_.effectRef(), &a_.world(), &b_.world(), nullptr, nullptr);
    }
    PF_Err Fill() {
        return host_.utils()->fill(active_.effectRef(), nullptr, nullptr, &a_.world());
    }
    // Only the code matters here, so the suite pointer is dropped. Each success must be paired
    // with ReleaseParamUtils.
    PF_Err AcquireParamUtils() {
        const void* suite = nullptr;
        return host_.basicSuite()->AcquireSuite(kPFParamUtilsSuite, kPFParamUtilsSuiteVersion1,
                                                &suite);
    }
    void ReleaseParamUtils() {
        host_.basicSuite()->ReleaseSuite(kPFParamUtilsSuite, kPFParamUtilsSuiteVersion1);
    }
    PF_Err NewWorld(PF_EffectWorld& world) {
        return host_.utils()->new_world(active_.effectRef(), 4, 4, 0, &world);
    }
    PF_Err DisposeWorld(PF_EffectWorld& world) {
        return host_.utils()->dispose_world(active_.effectRef(), &world);
    }
    CallLedger& calls() { return host_.calls(); }

    HostServices host_;
    ParameterSet params_;
    // Built from host_ and params_, so it must be declared after both. Members are destroyed in
    // reverse order, which ends the activation while they still exist.
    HostServices::Activation active_ = host_.Activate(params_);
    pixels::Image a_{4, 4, pixels::PixelDepth::Bits8};
    pixels::Image b_{4, 4, pixels::PixelDepth::Bits8};
};

TEST_F(CallJournalTest, FailsExactlyTheArmedCall) {
    // The fields are the call, which occurrence of it fails, the code to return, and whether every
    // later call fails too.
    calls().Fail({HostCall::Copy, 2, kInjected, false});
    EXPECT_EQ(Copy(), PF_Err_NONE);
    EXPECT_EQ(Fill(), PF_Err_NONE);
    // Arming a fault does not count as firing it, and the Fill in between does not advance the
    // count of copies.
    EXPECT_EQ(calls().FaultsFired(), 0);
    EXPECT_EQ(Copy(), kInjected);
    EXPECT_EQ(calls().FaultsFired(), 1);
    EXPECT_EQ(Copy(), PF_Err_NONE);

    const std::vector<CallRecord> made = calls().TakeCalls();
    // Asserted, since the lines below index up to the fourth record.
    ASSERT_EQ(made.size(), 4u);
    EXPECT_EQ(Describe(made[2]), "utils->copy #2");
    EXPECT_TRUE(made[2].refused);
    EXPECT_EQ(made[2].code, kInjected);
    for (int i : {0, 1, 3}) EXPECT_FALSE(made[i].refused) << i;
    // TakeCalls hands the journal over and leaves it empty.
    EXPECT_TRUE(calls().TakeCalls().empty());
}

TEST_F(CallJournalTest, CountsFromWhenTheFaultIsArmed) {
    EXPECT_EQ(Copy(), PF_Err_NONE);
    calls().Fail({HostCall::Copy, 1, kInjected, false});
    EXPECT_EQ(Copy(), kInjected);
    // The fault counts from when it was armed, while the journal keeps the overall number: the
    // fault's first copy is the second one made.
    EXPECT_EQ(calls().journal().back().nth, 2);
}

TEST_F(CallJournalTest, AFailedCallDoesNoWork) {
    a_.Fill(PF_Pixel8{1, 2, 3, 4});
    calls().Fail({HostCall::Fill, 1, kInjected, false});
    EXPECT_EQ(Fill(), kInjected);
    // Had the fill run, its null colour would have cleared this alpha to 0.
    EXPECT_EQ(a_.At8(0, 0).alpha, 1);
    calls().Fail({HostCall::NewHandle, 1, kInjected, false});
    // This call returns a handle and no error code, so a null handle is its way of failing. The
    // live count then shows that none was allocated behind it.
    EXPECT_EQ(host_.utils()->host_new_handle(128), nullptr);
    EXPECT_EQ(host_.handles().LiveCount(), 0u);
}

TEST_F(CallJournalTest, EveryLaterCallFailsOnceTheArmedOneHas) {
    calls().Fail({HostCall::Fill, 1, kInjected, true});
    // Nothing fails before the trigger. Once the Fill has, calls of other kinds fail as well.
    EXPECT_EQ(Copy(), PF_Err_NONE);
    EXPECT_EQ(Fill(), kInjected);
    EXPECT_EQ(Copy(), kInjected);
    EXPECT_EQ(host_.utils()->host_new_handle(128), nullptr);
    // Calls the host serves through the basic suite fail too, however many commands follow.
    EXPECT_EQ(AcquireParamUtils(), kInjected);
    // Emptying the journal does not disarm the fault.
    calls().TakeCalls();
    EXPECT_EQ(AcquireParamUtils(), kInjected);
    // Calls with no way to fail still do their work.
    EXPECT_EQ(host_.utils()->ansi.sqrt(4.0), 2.0);

    calls().ClearFaults();
    EXPECT_EQ(Copy(), PF_Err_NONE);
    EXPECT_EQ(AcquireParamUtils(), PF_Err_NONE);
    // Only the last acquisition succeeded, so only one release is due.
    ReleaseParamUtils();
}

TEST_F(CallJournalTest, JournalsSuiteCallsInTheirPlace) {
    calls().Fail({HostCall::AcquireSuite, 2, kInjected, false});
    EXPECT_EQ(Copy(), PF_Err_NONE);
    EXPECT_EQ(AcquireParamUtils(), PF_Err_NONE);
    ReleaseParamUtils();
    EXPECT_EQ(Fill(), PF_Err_NONE);
    EXPECT_NE(AcquireParamUtils(), PF_Err_NONE);

    const std::vector<CallRecord> made = calls().TakeCalls();
    std::vector<std::string> order;
    for (const CallRecord& call : made) order.push_back(Describe(call));
    // ReleaseSuite cannot fail, so it is counted but not journaled.
    EXPECT_EQ(order, (std::vector<std::string>{"utils->copy #1", "SPBasicSuite AcquireSuite #1",
                                               "utils->fill #1", "SPBasicSuite AcquireSuite #2"}));
    EXPECT_TRUE(made.back().refused);
    EXPECT_EQ(calls().FaultsFired(), 1);
}

TEST_F(CallJournalTest, ExcusesWorldsWhoseDisposalWasRefused) {
    PF_EffectWorld world{};
    ASSERT_EQ(NewWorld(world), PF_Err_NONE);
    EXPECT_TRUE(host_.HoldsWorld(world.data));
    calls().Fail({HostCall::DisposeWorld, 1, kInjected, false});
    // The refused world stays live and is also counted as abandoned, so that the leak can be put
    // down to the host's refusal.
    EXPECT_EQ(DisposeWorld(world), kInjected);
    EXPECT_EQ(host_.AbandonedWorlds(), 1u);
    EXPECT_EQ(host_.LiveWorlds(), 1u);

    // Kept aside so that the host can be asked about these pixels after the struct has gone
    // through disposal.
    const void* pixels = world.data;
    // The fault fired once, so a second attempt succeeds and takes the world off both counts.
    EXPECT_EQ(DisposeWorld(world), PF_Err_NONE);
    EXPECT_EQ(host_.AbandonedWorlds(), 0u);
    EXPECT_FALSE(host_.HoldsWorld(pixels));

    // A world left abandoned is the host's to take back.
    ASSERT_EQ(NewWorld(world), PF_Err_NONE);
    calls().Fail({HostCall::DisposeWorld, 1, kInjected, false});
    EXPECT_EQ(DisposeWorld(world), kInjected);
    host_.ReclaimAbandonedWorlds();
    EXPECT_EQ(host_.AbandonedWorlds(), 0u);
    EXPECT_EQ(host_.LiveWorlds(), 0u);
    // Taking a world back this way must not be recorded as a problem of the effect.
    EXPECT_TRUE(host_.problems().empty());
}

// A square root has no way to report an error, occurrences are counted from 1, and a fault that
// returned PF_Err_NONE would look like success.
TEST_F(CallJournalTest, RefusesFaultsNoCallCanReport) {
    EXPECT_THROW(calls().Fail({HostCall::AnsiSqrt, 1, kInjected, false}), std::invalid_argument);
    EXPECT_THROW(calls().Fail({HostCall::Copy, 0, kInjected, false}), std::invalid_argument);
    EXPECT_THROW(calls().Fail({HostCall::Copy, 1, PF_Err_NONE, false}), std::invalid_argument);
}

// A run that starts afresh starts with a host that answers every call, whatever the run
// before it left armed.
TEST_F(CallJournalTest, ResettingTheCountsDropsEveryFaultAndTheJournal) {
    calls().Fail({HostCall::Copy, 1, kInjected, true});
    EXPECT_EQ(Copy(), kInjected);
    calls().ResetCounts();
    EXPECT_EQ(Copy(), PF_Err_NONE);
    EXPECT_EQ(Fill(), PF_Err_NONE);
    // Two copies were made, but the count restarted between them.
    EXPECT_EQ(calls().Count(HostCall::Copy), 1);
    EXPECT_TRUE(calls().journal().empty());  // and it is kept again only when asked for
}

TEST(CallFault, DescribesTheFault) {
    EXPECT_EQ(Describe(CallFault{HostCall::Copy, 3, 32343, true}),
              "utils->copy #3 failing with 32343, and every call after it");
    // A call that fails by returning null never delivers the code, so the description leaves it
    // out.
    EXPECT_EQ(Describe(CallFault{HostCall::NewHandle, 1, 32343, false}),
              "utils->host_new_handle #1 returning null");
}

}  // namespace
}  // namespace afterglaze::refhost
