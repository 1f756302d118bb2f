// RenderFrame through MainEntry: when the accumulation restarts, how each Transfer choice
// combines, and what every host failure leaves behind.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "accum/accum_sequence_data.h"
#include "render/classic_kernels.h"
#include "render/render_amount.h"
#include "tests/common/fake_host.h"

namespace afterglaze::testing {
namespace {

using Ops = std::vector<std::string>;

// Each test gets its own FakeHost and a sequence that has been set up but has not rendered yet.
// The tests lean on the fake's defaults: Blend, a 4 x 3 frame at 8 bits and an accumulation of 75
// %, which is where the ratio 56755 below comes from.
class RenderTest : public ::testing::Test {
  protected:
    // gtest skips the test body when an assertion in SetUp fails, so the tests may take a
    // successful setup for granted.
    void SetUp() override { ASSERT_EQ(host.Send(PF_Cmd_SEQUENCE_SETUP), PF_Err_NONE); }

    // A render at time 0 leaves a usable world behind; the calls it made are forgotten.
    void RenderOnce() {
        // A failed ASSERT returns only from this helper. The calling test goes on, with the
        // recorded calls not yet cleared.
        ASSERT_EQ(host.Render(0), PF_Err_NONE);
        host.ClearCalls();
    }
    // Looks the world up through the current sequence handle on every call. A restart that
    // re-creates the handle invalidates earlier references, so fetch it again after each render
    // that may do so.
    PF_EffectWorld& Accum() { return AccumBlock(host.out.sequence_data).accumWorld; }

    FakeHost host;
};

TEST_F(RenderTest, FirstRenderMakesAWorldAndClearsItWhateverTheTime) {
    // Time 5 would normally combine without clearing. It restarts here because the sequence holds
    // no world yet.
    for (A_long time : {0, 5}) {
        SCOPED_TRACE(time);
        host.ClearCalls();
        // Setting the sequence down and up again takes away the world made by the previous pass;
        // otherwise the second pass would find one and the creation calls would be missing.
        ASSERT_EQ(host.Send(PF_Cmd_SEQUENCE_SETDOWN), PF_Err_NONE);
        ASSERT_EQ(host.Send(PF_Cmd_SEQUENCE_SETUP), PF_Err_NONE);
        host.ClearCalls();
        ASSERT_EQ(host.Render(time), PF_Err_NONE);
        // The handle from sequence setup is replaced before the world is made. There is no
        // dispose_world because that handle held no world, unlike in the depth and size test
        // further down.
        EXPECT_EQ(host.Ops(),
                  (Ops{"sqrt", "host_dispose_handle", "host_new_handle", "host_lock_handle",
                       "new_world", "fill", "fill", "blend", "copy", "host_unlock_handle"}));
        EXPECT_EQ(Accum().width, host.output.world.width);
    }
}

TEST_F(RenderTest, TimeZeroClearsTransparentThenBlends) {
    RenderOnce();
    ASSERT_EQ(host.Render(0), PF_Err_NONE);
    PF_EffectWorld* accum = &Accum();
    PF_EffectWorld* input = &host.paramDefs[0].u.ld;
    PF_EffectWorld* output = &host.output.world;
    // The full argument check for a restart on an existing world. The output is filled first, then
    // the accumulation, and the blend writes back into the accumulation before it is copied out.
    // The ratio is sqrt(0.75) * 65536 = 56755.8, rounded down to 56755. A ratio of 0 would give
    // the input and 65536 the accumulation.
    EXPECT_EQ(host.calls, (std::vector<HostCall>{
                              {"sqrt", {}},
                              {"fill", {0, 0, Arg(output)}},
                              {"fill", {0, 0, Arg(accum)}},
                              {"blend", {Arg(input), Arg(accum), 56755, Arg(accum)}},
                              {"copy", {Arg(accum), Arg(output), 0, 0}},
                              {"host_unlock_handle", {Arg(host.out.sequence_data)}},
                          }));
}

TEST_F(RenderTest, NegativeTimeRestartsLikeTimeZero) {
    RenderOnce();
    // The world already exists and fits, so only the two fills mark the restart and nothing is
    // allocated.
    ASSERT_EQ(host.Render(-3), PF_Err_NONE);
    EXPECT_EQ(host.Ops(), (Ops{"sqrt", "fill", "fill", "blend", "copy", "host_unlock_handle"}));
}

TEST_F(RenderTest, LaterTimesCombineWithoutClearing) {
    RenderOnce();
    ASSERT_EQ(host.Render(1), PF_Err_NONE);
    // Without the fills the blend sees the trail of the frame before. The output needs no clearing
    // because the copy overwrites it.
    EXPECT_EQ(host.Ops(), (Ops{"sqrt", "blend", "copy", "host_unlock_handle"}));
}

TEST_F(RenderTest, SteadyStateRendersAllocateNothing) {
    // One choice for each way of combining: 1 uses the host's blend, 4 its transfer_rect and 16 a
    // Classic kernel.
    for (A_long transfer : {1, 4, 16}) {
        for (bool deep : {false, true}) {
            host.SetTransfer(transfer);
            host.SetFrames(8, 5, deep);
            // The changed depth or size makes this render allocate. RenderOnce forgets those
            // calls, so the counts below cover only the 99 renders at times 1 to 99.
            RenderOnce();
            for (A_long time = 1; time < 100; ++time) ASSERT_EQ(host.Render(time), PF_Err_NONE);
            EXPECT_EQ(host.CountOf("new_world"), 0u);
            EXPECT_EQ(host.CountOf("host_new_handle"), 0u);
            // One unlock per render shows that the handle is released each time, whichever way the
            // frame was combined.
            EXPECT_EQ(host.CountOf("host_unlock_handle"), 99u);
        }
    }
}

TEST_F(RenderTest, CurrentFrameCopiesTheInputAndCombinesNothing) {
    host.SetClearTo(2);
    host.SetTransfer(4);  // disabled for Screen, yet its value still governs the restart
    RenderOnce();
    ASSERT_EQ(host.Render(0), PF_Err_NONE);
    PF_EffectWorld* input = &host.paramDefs[0].u.ld;
    // The input goes to the output and to the accumulation directly, with no fill and no blend, so
    // the next frame starts its trail from this one.
    EXPECT_EQ(host.calls, (std::vector<HostCall>{
                              {"sqrt", {}},
                              {"copy", {Arg(input), Arg(&host.output.world), 0, 0}},
                              {"copy", {Arg(input), Arg(&Accum()), 0, 0}},
                          }));
    EXPECT_EQ(PixelBytes(Accum()), PixelBytes(host.input.world));
    EXPECT_EQ(PixelBytes(host.output.world), PixelBytes(host.input.world));

    // Call 0 is the square root, so 1 and 2 are the two copies. Each gets its own code, 1001 or
    // 1002, and a count of failing + 1 proves that no host call follows the failed one.
    for (size_t failing : {1, 2}) {
        host.ClearCalls();
        host.FailCall(failing, 1000 + failing);
        EXPECT_EQ(host.Render(0), PF_Err(1000 + failing));
        EXPECT_EQ(host.calls.size(), failing + 1);
    }
}

TEST_F(RenderTest, DepthOrSizeChangeRestartsEvenLaterOn) {
    struct Change {
        const char* name;
        A_long width, height;
        bool deep;
    };
    // Each case changes one property against the 4 x 3, 8-bit start, so a comparison that
    // overlooks depth, width or height fails under its own name.
    for (const Change& change : {Change{"deeper", 4, 3, true}, Change{"wider", 5, 3, false},
                                 Change{"taller", 4, 4, false}}) {
        SCOPED_TRACE(change.name);
        // Goes back to the common start on every pass, because the case before left a world of
        // another shape.
        host.SetFrames(4, 3, false);
        RenderOnce();
        host.SetFrames(change.width, change.height, change.deep);
        // Time 7 would not restart by itself; the mismatch between the stored world and the frame
        // is the only cause.
        ASSERT_EQ(host.Render(7), PF_Err_NONE);
        // The old world is disposed of before the handle whose block describes it. In the other
        // order the record needed to free the world would be gone.
        EXPECT_EQ(host.Ops(), (Ops{"sqrt", "dispose_world", "host_dispose_handle",
                                   "host_new_handle", "host_lock_handle", "new_world", "fill",
                                   "fill", "blend", "copy", "host_unlock_handle"}));
        // Call 5 is new_world and its third argument holds the flags: 2 asks for 16-bit pixels and
        // 0 for 8-bit ones. Neither asks the host to clear the pixels, which is why the fills
        // follow.
        EXPECT_EQ(host.calls[5].args[2], change.deep ? 2 : 0);
        EXPECT_EQ(Accum().width, change.width);
        EXPECT_EQ(Accum().height, change.height);
    }
}

TEST_F(RenderTest, AfterAFlattenALaterRenderCombinesWithTheNewWorldAsDelivered) {
    // The Classic choice 16 runs no host operation on pixels and takes no square root, so the list
    // of calls below shows handle and world management alone.
    host.SetTransfer(16);
    host.SetAccumulation(0x10000);  // keep the accumulation as it is
    RenderOnce();
    ASSERT_EQ(host.Send(PF_Cmd_SEQUENCE_FLATTEN), PF_Err_NONE);
    host.ClearCalls();
    ASSERT_EQ(host.Render(12), PF_Err_NONE);
    // Unlike the first render after setup, a render after flattening makes a new world without
    // restarting: there is no fill. At an accumulation of 1.0 the kernel then passes the world's
    // first contents on to the output.
    EXPECT_EQ(host.Ops(),
              (Ops{"host_new_handle", "host_lock_handle", "new_world", "host_unlock_handle"}));
    // The fake host delivers new worlds filled with 0x5A; nothing cleared them.
    EXPECT_EQ(PixelBytes(host.output.world), std::vector<uint8_t>(4 * 3 * 4, 0x5A));
}

// Pairs a value of the Transfer parameter with the mode the host must be given for it.
struct TransferCase {
    A_long transfer;
    PF_TransferMode xfer;
};

class HostTransfer : public RenderTest, public ::testing::WithParamInterface<TransferCase> {};

TEST_P(HostTransfer, PassesTheFrameTheTrailAndTheMode) {
    host.SetTransfer(GetParam().transfer);
    host.SetAccumulation(0x4000);
    RenderOnce();
    ASSERT_EQ(host.Render(1), PF_Err_NONE);
    PF_EffectWorld* input = &host.paramDefs[0].u.ld;
    PF_EffectWorld* output = &host.output.world;
    PF_EffectWorld* accum = &Accum();
    // Choices 2 and 15 both use PF_Xfer_BEHIND; what tells them apart is that 15 takes no square
    // root.
    const bool rooted = GetParam().transfer != 15;
    // 25 %: the square root gives 0.5; without it the amount stays 0.25.
    const int64_t opacity = rooted ? 127 : 63, opacity16 = rooted ? 16384 : 8192;
    // transfer_rect works in place on its destination. The input is therefore copied to the output
    // first, the trail is combined onto it, and the result is saved as the new trail. Both
    // opacities round down: 0.5 * 255 = 127.5 gives 127, and 0.25 * 255 = 63.75 gives 63.
    std::vector<HostCall> expected = {
        {"copy", {Arg(input), Arg(output), 0, 0}},
        {"transfer_rect",
         {PF_Quality_HI, PF_MF_Alpha_STRAIGHT, PF_Field_FRAME, Arg(&output->extent_hint),
          Arg(accum), GetParam().xfer, 0x7FFF, opacity, 0, opacity16, 0, 0, 0, Arg(output)}},
        {"copy", {Arg(output), Arg(accum), 0, 0}},
        {"host_unlock_handle", {Arg(host.out.sequence_data)}},
    };
    if (rooted) expected.insert(expected.begin(), HostCall{"sqrt", {}});
    EXPECT_EQ(host.calls, expected);
}

// The tests are named after the choice, not the mode, because gtest needs unique names and
// PF_Xfer_BEHIND appears twice.
INSTANTIATE_TEST_SUITE_P(
    Choices2To15, HostTransfer,
    ::testing::Values(TransferCase{2, PF_Xfer_BEHIND}, TransferCase{3, PF_Xfer_IN_FRONT},
                      TransferCase{4, PF_Xfer_SCREEN}, TransferCase{5, PF_Xfer_ADD},
                      TransferCase{6, PF_Xfer_SOFT_LIGHT}, TransferCase{7, PF_Xfer_HARD_LIGHT},
                      TransferCase{8, PF_Xfer_LIGHTEN}, TransferCase{9, PF_Xfer_DARKEN},
                      TransferCase{10, PF_Xfer_MULTIPLY}, TransferCase{11, PF_Xfer_DIFFERENCE},
                      TransferCase{12, PF_Xfer_COLOR}, TransferCase{13, PF_Xfer_OVERLAY},
                      TransferCase{14, PF_Xfer_LUMINOSITY}, TransferCase{15, PF_Xfer_BEHIND}),
    [](const auto& info) { return "Transfer" + std::to_string(info.param.transfer); });

TEST(RenderAmount, WorkedValues) {
    // The ratio and both opacities are expected with the square root taken, the classic amount
    // without it.
    struct Case {
        PF_Fixed accumulation;
        PF_Fixed ratio;
        int opacity, opacity16;
        float classic;
    };
    // All conversions round down. For 0xC000 the root of 0.75 is 0.86603, which gives 56755.8,
    // 220.8 and 28377.9, hence 56755, 220 and 28377. The classic amounts are multiples of a
    // quarter, exact in a float, so they can be compared for equality.
    const Case cases[] = {
        {0, 0, 0, 0, 0.0f},
        {0x4000, 32768, 127, 16384, 0.25f},
        {0x8000, 46340, 180, 23170, 0.5f},
        {0xC000, 56755, 220, 28377, 0.75f},
        {0x10000, 65536, 255, 32768, 1.0f},
    };
    auto root = [](double x) { return std::sqrt(x); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.accumulation);
        const RenderAmount rooted = MakeRenderAmount(c.accumulation, true, root);
        EXPECT_EQ(rooted.blendRatio, c.ratio);
        EXPECT_EQ(rooted.opacity, c.opacity);
        EXPECT_EQ(rooted.opacity16, c.opacity16);
        EXPECT_EQ(MakeRenderAmount(c.accumulation, false, root).classic, c.classic);
    }
    // The separator choice takes no root: 75 % gives 191 and 24576.
    const RenderAmount separator = MakeRenderAmount(0xC000, false, root);
    // With the root the same 75 % would give 220 and 28377, as in the table above.
    EXPECT_EQ(separator.opacity, 191);
    EXPECT_EQ(separator.opacity16, 24576);
}

TEST(RenderAmount, ValuesOutsideTheValidRangeAreClamped) {
    auto root = [](double x) { return std::sqrt(x); };
    // One step below zero, -1.0 in 16.16, and the lowest int must all act like an accumulation of
    // 0.
    for (PF_Fixed low : {-1, -0x10000, INT_MIN}) {
        const RenderAmount amount = MakeRenderAmount(low, true, root);
        EXPECT_EQ(amount.blendRatio, 0);
        EXPECT_EQ(amount.opacity, 0);
        EXPECT_EQ(amount.classic, 0.0f);
    }
    // For 0x10001 the classic check is the sharp one. Even unclamped, the rooted ratio would round
    // down to 65536, while the classic amount would become 1.0000153.
    for (PF_Fixed high : {0x10001, 0x7FFFFFFF}) {
        const RenderAmount amount = MakeRenderAmount(high, true, root);
        EXPECT_EQ(amount.blendRatio, 0x10000);
        EXPECT_EQ(amount.opacity16, 32768);
        EXPECT_EQ(amount.classic, 1.0f);
    }
    // A host whose square root misbehaves cannot push a conversion out of range either.
    const RenderAmount nan = MakeRenderAmount(0x8000, true, [](double) { return std::nan(""); });
    // Converting a NaN to an integer is undefined in C++, and ordinary comparisons with it are
    // false, so it has to be turned into 0 before the conversion.
    EXPECT_EQ(nan.blendRatio, 0);
    EXPECT_EQ(nan.opacity, 0);
}

TEST_F(RenderTest, ScreenAtFullAccumulationUsesFullOpacity) {
    host.SetTransfer(4);
    host.SetAccumulation(0x10000);
    RenderOnce();
    ASSERT_EQ(host.Render(1), PF_Err_NONE);
    // Calls 0 and 1 are the square root and the copy of the input. Arguments 7 and 9 are the 8-bit
    // and the 16-bit opacity, whose full values are 255 and 32768.
    const HostCall& transfer = host.calls[2];
    ASSERT_EQ(transfer.op, "transfer_rect");
    EXPECT_EQ(transfer.args[7], 255);
    EXPECT_EQ(transfer.args[9], 32768);
}

TEST_F(RenderTest, BlendAtTheExtremes) {
    host.SetAccumulation(0);
    RenderOnce();
    ASSERT_EQ(host.Render(1), PF_Err_NONE);
    // Call 1 is the blend and its argument 2 the ratio.
    EXPECT_EQ(host.calls[1].args[2], 0);
    EXPECT_EQ(PixelBytes(host.output.world), PixelBytes(host.input.world));

    host.SetAccumulation(0x10000);
    // A copy of the bytes, taken before the input changes, so that the last check compares against
    // the trail of the earlier frame.
    const std::vector<uint8_t> frozen = PixelBytes(Accum());
    // The new input differs from the trail; with the old one a render that wrongly used the input
    // would go unnoticed.
    host.input.Allocate(4, 3, false, 12, 0x99);
    // The parameter holds its own copy of the world record, which would otherwise still point at
    // the pixels from before Allocate.
    host.paramDefs[0].u.ld = host.input.world;
    host.ClearCalls();
    ASSERT_EQ(host.Render(2), PF_Err_NONE);
    EXPECT_EQ(host.calls[1].args[2], 65536);
    EXPECT_EQ(PixelBytes(Accum()), frozen);
}

TEST_F(RenderTest, TransferOutsideTheChoicesRendersAsBlend) {
    // The valid choices run from 1 to 18. The list has both direct neighbours, 0 and 19, and the
    // extremes of the type, which would show up any use of the value as an unchecked index.
    for (A_long transfer : {0, -1, 19, 1000, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(transfer);
        host.SetTransfer(transfer);
        RenderOnce();
        ASSERT_EQ(host.Render(1), PF_Err_NONE);
        EXPECT_EQ(host.calls[1],
                  (HostCall{"blend",
                            {Arg(&host.paramDefs[0].u.ld), Arg(&Accum()), 56755, Arg(&Accum())}}));
    }
}

TEST_F(RenderTest, ClassicKernelsSkipAnInputOfTheOtherDepth) {
    for (bool deepOutput : {false, true}) {
        for (A_long transfer : {16, 17, 18}) {
            SCOPED_TRACE(::testing::Message() << "transfer " << transfer << " deep " << deepOutput);
            host.SetTransfer(transfer);
            // Sets input and output to the same depth. Only the input is replaced below, so the
            // accumulation still follows the output.
            host.SetFrames(5, 3, deepOutput);
            // A host that breaks the protocol: the input has the other depth, and the 8-bit
            // input is half the bytes a 16-bit kernel would read.
            host.input.Allocate(5, 3, !deepOutput, 0, 0x77);
            host.paramDefs[0].u.ld = host.input.world;
            // The mismatch is not reported as an error. Time 0 clears both worlds first, so bytes
            // that are all zero afterwards prove that the kernel wrote nothing of the 0x77 input.
            ASSERT_EQ(host.Render(0), PF_Err_NONE);
            const std::vector<uint8_t> cleared(PixelBytes(host.output.world).size(), 0);
            EXPECT_EQ(PixelBytes(host.output.world), cleared);
            EXPECT_EQ(PixelBytes(Accum()), cleared);
        }
    }
}

// The pixels a Classic render must produce, computed with the kernels by hand.
void ExpectClassicFrames(bool deep) {
    // A plain function with its own host rather than a fixture, so both depths can share it and
    // the host can be checked for leftovers at the end.
    FakeHost host;
    constexpr A_long kWidth = 6, kHeight = 4;
    host.SetFrames(kWidth, kHeight, deep);
    host.SetTransfer(17);  // Composite Over - Classic
    host.SetAccumulation(0xC000);
    ASSERT_EQ(host.Send(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE);
    ASSERT_EQ(host.Send(PF_Cmd_SEQUENCE_SETUP), PF_Err_NONE);

    // These two worlds shadow the host's accumulation and output. expectedAccum is carried from
    // frame to frame just as the effect carries its own.
    OwnedWorld expectedAccum, expectedOut;
    expectedAccum.Allocate(kWidth, kHeight, deep, 0, 0);  // cleared at time 0
    expectedOut.Allocate(kWidth, kHeight, deep, 0, 0);
    const int channelMax = deep ? 32768 : 255;

    auto renderFrame = [&](A_long time) {
        // A bright square moving one pixel per frame over a half-transparent background.
        for (A_long y = 0; y < kHeight; ++y) {
            for (A_long x = 0; x < kWidth; ++x) {
                // The square wraps round after six frames: at times 6 and 7 it is back in columns
                // 0 and 1, on top of its old trail.
                const bool lit = x == time % kWidth && y == 1;
                const int alpha = lit ? channelMax : channelMax / 2,
                          colour = lit ? channelMax : x * 7;
                // Rows are found through rowbytes, which counts bytes and need not equal the width
                // times the pixel size.
                uint8_t* row = host.input.memory.data() + y * host.input.world.rowbytes;
                if (deep) {
                    auto* pixel = reinterpret_cast<PF_Pixel16*>(row) + x;
                    *pixel = {A_u_short(alpha), A_u_short(colour), A_u_short(colour / 2), 9};
                } else {
                    auto* pixel = reinterpret_cast<PF_Pixel8*>(row) + x;
                    *pixel = {A_u_char(alpha), A_u_char(colour), A_u_char(colour / 2), 9};
                }
            }
        }
        ASSERT_EQ(host.Render(time), PF_Err_NONE);
        // The kernel gets 0.75 itself, not its square root, since the Classic choices use the
        // amount as set. It updates expectedAccum in place, so it must run exactly once per
        // rendered frame.
        RunClassicKernel(ClassicMode::kCompositeOver, host.input.world, expectedAccum.world,
                         expectedOut.world, 0.75f);
        EXPECT_EQ(PixelBytes(host.output.world), PixelBytes(expectedOut.world)) << "time " << time;
    };
    for (A_long time = 0; time < 8; ++time) renderFrame(time);

    // Flattening drops the trail: the next render combines with the world as delivered.
    ASSERT_EQ(host.Send(PF_Cmd_SEQUENCE_FLATTEN), PF_Err_NONE);
    // Imitates the world the fake host delivers, filled with 0x5A. Times 8 and 9 are above zero,
    // so the effect does not clear it either.
    std::fill(expectedAccum.memory.begin(), expectedAccum.memory.end(), 0x5A);
    renderFrame(8);
    // The second frame shows that the trail is carried on again after the new world was made.
    renderFrame(9);
    ASSERT_EQ(host.Send(PF_Cmd_SEQUENCE_SETDOWN), PF_Err_NONE);
    EXPECT_EQ(host.LiveHandles(), 0u);
    EXPECT_EQ(host.LiveWorlds(), 0u);
}

TEST(ClassicSequence, TrailMatchesTheKernelsAt8Bits) {
    ExpectClassicFrames(false);
}
TEST(ClassicSequence, TrailMatchesTheKernelsAt16Bits) {
    ExpectClassicFrames(true);
}

// Every host call a render makes, failed in turn: the code reaches the host unchanged and
// nothing is left behind once the instance goes away.
struct PathCase {
    // Used as the test's name. A clearTo of 2 selects the current frame, and a time of 0 makes the
    // first render a restart.
    const char* name;
    A_long transfer, clearTo, time;
    bool deep;
};

class EveryFailurePoint : public ::testing::TestWithParam<PathCase> {};

TEST_P(EveryFailurePoint, ReachesTheHostAndLeaksNothing) {
    const PathCase& path = GetParam();
    // Recording and failing runs share this preparation. Both then make the same calls in the same
    // order, which is what lets an index from the recorded list address a call in another host.
    auto prepare = [&](FakeHost& host) {
        host.SetFrames(3, 2, path.deep);
        host.SetTransfer(path.transfer);
        host.SetClearTo(path.clearTo);
        ASSERT_EQ(host.Send(PF_Cmd_SEQUENCE_SETUP), PF_Err_NONE);
        ASSERT_EQ(host.Render(0), PF_Err_NONE);
        host.ClearCalls();
    };
    std::vector<HostCall> calls;
    {
        FakeHost host;
        prepare(host);
        ASSERT_EQ(host.Render(path.time), PF_Err_NONE);
        calls = host.calls;
        // A restart with a depth change exercises re-creation as well.
        host.SetFrames(3, 2, !path.deep);
        host.ClearCalls();
        ASSERT_EQ(host.Render(path.time), PF_Err_NONE);
        // The recorded list spans two renders, the second with the other depth, so indices
        // continue from the first render into the second.
        calls.insert(calls.end(), host.calls.begin(), host.calls.end());
    }
    // The first pass fails a single call. The second fails everything after it too, so cleanup has
    // to cope with failing calls and must still report the first code.
    for (bool andLater : {false, true}) {
        for (size_t index = 0; index < calls.size(); ++index) {
            if (!FakeHost::CanFail(calls[index].op)) continue;
            SCOPED_TRACE(::testing::Message()
                         << calls[index].op << " at " << index << (andLater ? " and later" : ""));
            FakeHost host;
            prepare(host);
            // A code derived from the index tells which call the result came from.
            const PF_Err code = PF_Err(7000 + index);
            host.FailCall(index, code, andLater);
            PF_Err result = host.Render(path.time);
            // Success means the chosen call lies in the second recorded render, so the depth
            // change is repeated. The calls are not cleared in between, because the index counts
            // across both renders.
            if (result == PF_Err_NONE) {
                host.SetFrames(3, 2, !path.deep);
                result = host.Render(path.time);
            }
            // host_new_handle returns a handle and no error code. Failure shows only as a null
            // handle, which the render reports as out of memory.
            EXPECT_EQ(result, calls[index].op == "host_new_handle" ? PF_Err_OUT_OF_MEMORY : code);
            // Setdown must run on a working host, so that what is still alive afterwards was
            // really forgotten by the render.
            host.FailNothing();
            ASSERT_EQ(host.Send(PF_Cmd_SEQUENCE_SETDOWN), PF_Err_NONE);
            EXPECT_EQ(host.LiveHandles(), 0u);
            EXPECT_EQ(host.LiveWorlds(), 0u);
        }
    }
}

// The cases at time 1 combine first and restart only through the depth change; those at time 0
// restart or copy in both renders. Half of them start at 16 bits, so the change of depth is tried
// in both directions.
INSTANTIATE_TEST_SUITE_P(Paths, EveryFailurePoint,
                         ::testing::Values(PathCase{"blend", 1, 1, 1, false},
                                           PathCase{"blend_restart", 1, 1, 0, true},
                                           PathCase{"screen", 4, 1, 1, true},
                                           PathCase{"over_restart", 2, 1, 0, false},
                                           PathCase{"current_frame", 1, 2, 0, false},
                                           PathCase{"classic", 18, 1, 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace afterglaze::testing
