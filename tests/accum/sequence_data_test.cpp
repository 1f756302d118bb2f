// The accumulation buffer's life in sequence data: setup, flatten, setdown and re-creation.
#include <gtest/gtest.h>

#include "accum/accum_sequence_data.h"
#include "tests/common/fake_host.h"

namespace afterglaze::testing {
namespace {

// Points to no block. Tests only compare the value, so it marks a field that a command must
// overwrite or leave alone.
PF_Handle Fake(uintptr_t value) {
    return reinterpret_cast<PF_Handle>(value);
}

// Makes a block with a world of the host's output size, as a render would.
PF_Handle BlockWithWorld(FakeHost& host) {
    EXPECT_EQ(RecreateAccumulationWorld(&host.in, &host.out, host.output.world), PF_Err_NONE);
    // Empties the call list, so that for the tests below call 0, in FailCall and in host.calls, is
    // the first call of the command under test.
    host.ClearCalls();
    return host.out.sequence_data;
}

TEST(SequenceSetup, MakesALockedBlockWithoutAWorld) {
    FakeHost host;
    ASSERT_EQ(host.Send(PF_Cmd_SEQUENCE_SETUP), PF_Err_NONE);
    const PF_Handle handle = host.out.sequence_data;
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(host.in.sequence_data, handle);
    // The whole list is compared, so an unlock or a new_world would fail too: the block stays
    // locked, and its world waits for a later call.
    EXPECT_EQ(host.calls, (std::vector<HostCall>{{"host_new_handle", {128}},
                                                 {"host_lock_handle", {Arg(handle)}}}));
    EXPECT_EQ(AccumBlock(handle).worldAllocated, 0);
    EXPECT_EQ(host.LiveWorlds(), 0u);
}

TEST(SequenceSetup, ReportsOutOfMemoryWithoutAHandle) {
    FakeHost host;
    // A stale value: the null expected below must have been written by the command.
    host.out.sequence_data = Fake(0x40);
    host.FailCall(0, 1);
    EXPECT_EQ(host.Send(PF_Cmd_SEQUENCE_SETUP), PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(host.out.sequence_data, nullptr);
    EXPECT_EQ(host.in.sequence_data, nullptr);
}

// With out nulled, setup has to find the block through in.sequence_data and put the same handle
// back. worldAllocated drops to 0 even when dispose_world fails, and that error is still returned.
TEST(SequenceSetup, KeepsAnExistingBlockAndReleasesItsWorld) {
    for (PF_Err disposeResult : {PF_Err_NONE, PF_Err_INTERNAL_STRUCT_DAMAGED}) {
        FakeHost host;
        const PF_Handle handle = BlockWithWorld(host);
        host.out.sequence_data = nullptr;
        if (disposeResult) host.FailCall(0, disposeResult);
        EXPECT_EQ(host.Send(PF_Cmd_SEQUENCE_SETUP), disposeResult);
        EXPECT_EQ(host.Ops(), (std::vector<std::string>{"dispose_world"}));
        EXPECT_EQ(host.out.sequence_data, handle);
        EXPECT_EQ(AccumBlock(handle).worldAllocated, 0);
    }
}

// The parameter is the command: flatten and setdown must both free the block completely.
class DisposeCommand : public ::testing::TestWithParam<PF_Cmd> {};

// The world goes first because its structure lies inside the block: with the handle freed first,
// dispose_world would work on freed memory.
TEST_P(DisposeCommand, DisposesTheWorldThenTheHandle) {
    FakeHost host;
    const PF_Handle handle = BlockWithWorld(host);
    ASSERT_EQ(host.Send(GetParam()), PF_Err_NONE);
    EXPECT_EQ(host.Ops(), (std::vector<std::string>{"dispose_world", "host_dispose_handle"}));
    EXPECT_EQ(host.calls[1].args, std::vector<int64_t>{Arg(handle)});
    EXPECT_EQ(host.in.sequence_data, nullptr);
    EXPECT_EQ(host.out.sequence_data, nullptr);
    EXPECT_EQ(host.LiveHandles(), 0u);
    EXPECT_EQ(host.LiveWorlds(), 0u);
}

// A failed dispose_world does not end the command: the handle is still freed, both fields are
// nulled, and the caller gets the world's error.
TEST_P(DisposeCommand, DisposesTheHandleEvenWhenTheWorldFails) {
    FakeHost host;
    BlockWithWorld(host);
    host.FailCall(0, PF_Err_INVALID_CALLBACK);
    EXPECT_EQ(host.Send(GetParam()), PF_Err_INVALID_CALLBACK);
    EXPECT_EQ(host.Ops(), (std::vector<std::string>{"dispose_world", "host_dispose_handle"}));
    EXPECT_EQ(host.in.sequence_data, nullptr);
    EXPECT_EQ(host.out.sequence_data, nullptr);
    EXPECT_EQ(host.LiveHandles(), 0u);
}

// Only out holds a value, and it is neither freed nor cleared: in.sequence_data decides whether
// there is a block.
TEST_P(DisposeCommand, DoesNothingWithoutABlock) {
    FakeHost host;
    host.out.sequence_data = Fake(0x40);
    EXPECT_EQ(host.Send(GetParam()), PF_Err_NONE);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(host.out.sequence_data, Fake(0x40));
}

INSTANTIATE_TEST_SUITE_P(FlattenAndSetdown, DisposeCommand,
                         ::testing::Values(PF_Cmd_SEQUENCE_FLATTEN, PF_Cmd_SEQUENCE_SETDOWN));

TEST(SequenceResetup, LeavesEverythingAsItWas) {
    FakeHost host;
    // Two different values, so that a copy between in and out in either direction would show.
    host.in.sequence_data = Fake(0x40);
    host.out.sequence_data = Fake(0x80);
    EXPECT_EQ(host.Send(PF_Cmd_SEQUENCE_RESETUP), PF_Err_NONE);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(host.in.sequence_data, Fake(0x40));
    EXPECT_EQ(host.out.sequence_data, Fake(0x80));
}

TEST(RecreateAccumulationWorld, AsksForTheOutputsSizeAndDepth) {
    for (bool deep : {false, true}) {
        FakeHost host;
        host.SetFrames(720, 480, deep);
        ASSERT_EQ(RecreateAccumulationWorld(&host.in, &host.out, host.output.world), PF_Err_NONE);
        const PF_Handle handle = host.out.sequence_data;
        EXPECT_EQ(host.in.sequence_data, handle);
        AccumSequenceData& block = AccumBlock(handle);
        // The last argument is the address of accumWorld inside the block: the host fills the
        // world in place, so the block must not move. The flags are 2 for a deep world, otherwise
        // 0.
        EXPECT_EQ(host.calls.back(),
                  (HostCall{"new_world", {720, 480, deep ? 2 : 0, Arg(&block.accumWorld)}}));
        EXPECT_EQ(block.worldAllocated, 1);
    }
}

TEST(RecreateAccumulationWorld, LeavesABlockWithoutAWorldWhenNewWorldFails) {
    FakeHost host;
    host.FailCall(2, PF_Err_OUT_OF_MEMORY);  // host_new_handle, host_lock_handle, new_world
    EXPECT_EQ(RecreateAccumulationWorld(&host.in, &host.out, host.output.world),
              PF_Err_OUT_OF_MEMORY);
    // Confirms that call 2 was the one meant to fail; in another order of calls the checks below
    // would prove something else.
    ASSERT_EQ(host.calls[2].op, "new_world");
    ASSERT_NE(host.out.sequence_data, nullptr);
    EXPECT_EQ(host.in.sequence_data, host.out.sequence_data);
    EXPECT_EQ(AccumBlock(host.out.sequence_data).worldAllocated, 0);
}

// The old world and handle are freed before the new block is allocated, so the two buffers never
// exist together and the live counts end at 1.
TEST(RecreateAccumulationWorld, ASecondCallReplacesTheFirstBlock) {
    FakeHost host;
    const PF_Handle first = BlockWithWorld(host);
    ASSERT_EQ(RecreateAccumulationWorld(&host.in, &host.out, host.output.world), PF_Err_NONE);
    EXPECT_EQ(host.Ops(),
              (std::vector<std::string>{"dispose_world", "host_dispose_handle", "host_new_handle",
                                        "host_lock_handle", "new_world"}));
    EXPECT_EQ(host.calls[1].args, std::vector<int64_t>{Arg(first)});
    EXPECT_EQ(host.LiveHandles(), 1u);
    EXPECT_EQ(host.LiveWorlds(), 1u);
}

// The error ends the call once the old handle is freed. No new block is made, and out is null
// rather than a freed handle.
TEST(RecreateAccumulationWorld, StopsWhenTheOldWorldCannotBeDisposed) {
    FakeHost host;
    BlockWithWorld(host);
    host.FailCall(0, PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_EQ(RecreateAccumulationWorld(&host.in, &host.out, host.output.world),
              PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_EQ(host.Ops(), (std::vector<std::string>{"dispose_world", "host_dispose_handle"}));
    EXPECT_EQ(host.out.sequence_data, nullptr);
}

}  // namespace
}  // namespace afterglaze::testing
