// The fault injector between the effect and the reference host: the calls it journals, the
// ones it fails, and the worlds it excuses.
#include <gtest/gtest.h>

#include "reference_host/reference_host.h"
#include "validator/fault_injector.h"

namespace afterglaze::validator {
namespace {

using refhost::HostCall;

// Members are built in the order they are declared and destroyed in reverse. The injector comes
// last so that it wraps a finished host and hands the callback table back while that host still
// exists; the activation likewise needs host_ and params_ before it.
class FaultInjectorTest : public ::testing::Test {
  protected:
    // The table is fetched from the host on each call, as in the other helpers, so the call goes
    // through whatever the injector has installed.
    PF_Err Copy() {
        return host_.utils()->copy(active_.effectRef(), &a_.world(), &b_.world(), nullptr, nullptr);
    }
    PF_Err Fill() {
        return host_.utils()->fill(active_.effectRef(), nullptr, nullptr, &a_.world());
    }
    PF_Err AcquireParamUtils() {
        const void* suite = nullptr;
        return host_.basicSuite()->AcquireSuite(kPFParamUtilsSuite, kPFParamUtilsSuiteVersion1,
                                                &suite);
    }
    // Pairs with a successful AcquireParamUtils; an acquire that was refused has nothing to
    // release.
    void ReleaseParamUtils() {
        host_.basicSuite()->ReleaseSuite(kPFParamUtilsSuite, kPFParamUtilsSuiteVersion1);
    }
    PF_Err NewWorld(PF_EffectWorld& world) {
        return host_.utils()->new_world(active_.effectRef(), 4, 4, 0, &world);
    }
    PF_Err DisposeWorld(PF_EffectWorld& world) {
        return host_.utils()->dispose_world(active_.effectRef(), &world);
    }

    refhost::HostServices host_;
    refhost::ParameterSet params_;
    refhost::HostServices::Activation active_ = host_.Activate(params_);
    refhost::Image a_{4, 4, refhost::PixelDepth::Bits8};
    refhost::Image b_{4, 4, refhost::PixelDepth::Bits8};
    FaultInjector injector_{host_};
};

TEST_F(FaultInjectorTest, FailsExactlyTheArmedCall) {
    // The fields are the call, which occurrence fails, the code it returns, and whether every
    // later call fails as well.
    injector_.Arm({HostCall::Copy, 2, 4711, false});
    EXPECT_EQ(Copy(), PF_Err_NONE);
    // A fill between the copies does not advance the count, which is kept for the armed kind of
    // call alone.
    EXPECT_EQ(Fill(), PF_Err_NONE);
    EXPECT_FALSE(injector_.fired());
    EXPECT_EQ(Copy(), 4711);
    EXPECT_TRUE(injector_.fired());
    // With the last field false the fault is spent after one hit, so the third copy succeeds.
    EXPECT_EQ(Copy(), PF_Err_NONE);

    const std::vector<CallRecord> calls = injector_.TakeCalls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(Describe(calls[2]), "utils->copy #2");
    EXPECT_TRUE(calls[2].refused);
    EXPECT_EQ(calls[2].code, 4711);
    for (int i : {0, 1, 3}) EXPECT_FALSE(calls[i].refused) << i;
    // Taking the calls also empties the journal, so each batch holds only what happened since the
    // last one.
    EXPECT_TRUE(injector_.TakeCalls().empty());
}

TEST_F(FaultInjectorTest, CountsFromWhenTheFaultIsArmed) {
    EXPECT_EQ(Copy(), PF_Err_NONE);
    injector_.Arm({HostCall::Copy, 1, 4711, false});
    EXPECT_EQ(Copy(), 4711);
    // The two counts differ: the fault's starts when it is armed, so 1 means the next copy, while
    // the journal goes on numbering and records that same copy as the second.
    EXPECT_EQ(injector_.journal().back().nth, 2);
}

TEST_F(FaultInjectorTest, AFailedCallDoesNoWork) {
    a_.Fill(PF_Pixel8{1, 2, 3, 4});
    injector_.Arm({HostCall::Fill, 1, 4711, false});
    EXPECT_EQ(Fill(), 4711);
    // The alpha of 1 set above is still there, so the refused fill never reached the pixels.
    EXPECT_EQ(a_.At8(0, 0).alpha, 1);
    injector_.Arm({HostCall::NewHandle, 1, 4711, false});
    // This callback has no error code to return, so its failure is a null handle and 4711 is not
    // seen by the caller.
    EXPECT_EQ(host_.utils()->host_new_handle(128), nullptr);
    EXPECT_EQ(host_.handles().LiveCount(), 0u);
}

TEST_F(FaultInjectorTest, EveryLaterCallFailsOnceTheArmedOneHas) {
    injector_.Arm({HostCall::Fill, 1, 4711, true});
    // The lasting fault starts with the armed fill; a copy made before it still works.
    EXPECT_EQ(Copy(), PF_Err_NONE);
    EXPECT_EQ(Fill(), 4711);
    EXPECT_EQ(Copy(), 4711);
    EXPECT_EQ(host_.utils()->host_new_handle(128), nullptr);
    // Calls the host serves through the basic suite fail too, here and after the next command.
    EXPECT_EQ(AcquireParamUtils(), 4711);
    // Emptying the journal stands for the change to the next command and does not lift the fault,
    // as the acquire below shows; Disarm does.
    injector_.TakeCalls();
    EXPECT_EQ(AcquireParamUtils(), 4711);

    injector_.Disarm();
    EXPECT_EQ(Copy(), PF_Err_NONE);
    EXPECT_EQ(AcquireParamUtils(), PF_Err_NONE);
    ReleaseParamUtils();
}

TEST_F(FaultInjectorTest, JournalsSuiteCallsInTheirPlace) {
    injector_.Arm({HostCall::AcquireSuite, 2, 4711, false});
    EXPECT_EQ(Copy(), PF_Err_NONE);
    EXPECT_EQ(AcquireParamUtils(), PF_Err_NONE);
    ReleaseParamUtils();
    EXPECT_EQ(Fill(), PF_Err_NONE);
    EXPECT_NE(AcquireParamUtils(), PF_Err_NONE);

    const std::vector<CallRecord> calls = injector_.TakeCalls();
    std::vector<std::string> order;
    for (const CallRecord& call : calls) order.push_back(Describe(call));
    // The suite calls appear between the utility calls in the order they were made. ReleaseSuite
    // is called too but leaves no entry.
    EXPECT_EQ(order, (std::vector<std::string>{"utils->copy #1", "SPBasicSuite AcquireSuite #1",
                                               "utils->fill #1", "SPBasicSuite AcquireSuite #2"}));
    EXPECT_TRUE(calls.back().refused);
    EXPECT_TRUE(injector_.fired());
}

TEST_F(FaultInjectorTest, ExcusesWorldsWhoseDisposalWasRefused) {
    PF_EffectWorld world{};
    ASSERT_EQ(NewWorld(world), PF_Err_NONE);
    EXPECT_TRUE(injector_.IsLiveWorld(world.data));
    injector_.Arm({HostCall::DisposeWorld, 1, 4711, false});
    EXPECT_EQ(DisposeWorld(world), 4711);
    // The host still counts the world as live, because the refused call never reached it. The
    // separate count of abandoned worlds lets a leak check tell the two apart: one live, one
    // excused.
    EXPECT_EQ(injector_.AbandonedWorlds(), 1u);
    EXPECT_EQ(host_.LiveWorlds(), 1u);

    // The address is saved before the disposal, since the world's data field need not keep it
    // afterwards.
    const void* pixels = world.data;
    // The one-shot fault is spent, so this disposal reaches the host and the world is no longer
    // counted as abandoned.
    EXPECT_EQ(DisposeWorld(world), PF_Err_NONE);
    EXPECT_EQ(injector_.AbandonedWorlds(), 0u);
    EXPECT_FALSE(injector_.IsLiveWorld(pixels));
}

TEST_F(FaultInjectorTest, RefusesFaultsNoCallCanReport) {
    // A square root returns a number and cannot report an error. The next two are refused because
    // occurrences count from 1 and because PF_Err_NONE would not be a failure.
    EXPECT_THROW(injector_.Arm({HostCall::AnsiSqrt, 1, 4711, false}), std::invalid_argument);
    EXPECT_THROW(injector_.Arm({HostCall::Copy, 0, 4711, false}), std::invalid_argument);
    EXPECT_THROW(injector_.Arm({HostCall::Copy, 1, PF_Err_NONE, false}), std::invalid_argument);
}

TEST(FaultInjector, GivesTheHostItsOwnTableBack) {
    refhost::HostServices host;
    // Copies the table by value. Keeping only the pointer would compare the host's table with
    // itself below and prove nothing.
    const PF_UtilCallbacks before = *host.utils();
    { FaultInjector injector(host); }
    EXPECT_EQ(host.utils()->copy, before.copy);
    EXPECT_EQ(host.utils()->new_world, before.new_world);
    EXPECT_EQ(host.utils()->host_new_handle, before.host_new_handle);
}

TEST(FaultInjector, DescribesTheFault) {
    // A lasting fault says so at the end. For a new handle the text speaks of null and leaves out
    // 32343, since the effect would never see that code.
    EXPECT_EQ(Describe(InjectedFault{HostCall::Copy, 3, 32343, true}),
              "utils->copy #3 failing with 32343, and every call after it");
    EXPECT_EQ(Describe(InjectedFault{HostCall::NewHandle, 1, 32343, false}),
              "utils->host_new_handle #1 returning null");
}

}  // namespace
}  // namespace afterglaze::validator
