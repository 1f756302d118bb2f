// The host services as an effect reaches them, through the tables in PF_InData: handles and
// worlds with their accounting, the ANSI routines, the basic suite, and the checks on
// effect_ref and on calls made while no host is active.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "pixel_services/world_access.h"
#include "reference_host/host_services.h"

namespace {

using namespace afterglaze::refhost;
using namespace afterglaze::pixels;

// Calls the host's function tables directly, as an effect would, then compares the answers with
// the host's own books: live handles and worlds, lock counts, outstanding suites and the list of
// problems. The fixture keeps one HostServices activated on one ParameterSet for the length of a
// test, and the effect_ref that the world services check comes from that activation. The last two
// tests do without the fixture: one calls the services with no activation, the other nests two
// activations.
class CallbacksTest : public testing::Test {
  protected:
    // The default argument makes this a default constructor, which TEST_F needs, while a derived
    // fixture can still pass another row layout.
    explicit CallbacksTest(HostSettings settings = {})
        : host(settings), active(host.Activate(params)) {}

    PF_ProgPtr ref() const { return active.effectRef(); }
    PF_UtilCallbacks& utils() { return *host.utils(); }

    // Members are built in the order declared here, so host and params exist before active is made
    // from them. They are destroyed in reverse, so the activation ends while both are still alive.
    // Declaring active first would break both.
    HostServices host;
    ParameterSet params;
    HostServices::Activation active;
};

TEST_F(CallbacksTest, HandlesCountTheirLocksAndTolerateUnbalancedUnlocks) {
    PF_Handle handle = utils().host_new_handle(128);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(host.handles().LiveCount(), 1u);
    EXPECT_EQ(host.handles().BlockSize(handle), 128u);

    // A lock returns the address the handle already points to. Locking again gives the same
    // address and only raises the count, here to 2.
    EXPECT_EQ(utils().host_lock_handle(handle), *handle);
    EXPECT_EQ(utils().host_lock_handle(handle), *handle);
    EXPECT_EQ(host.handles().LockCount(handle), 2);
    utils().host_unlock_handle(handle);
    utils().host_unlock_handle(handle);
    utils().host_unlock_handle(handle);  // one more than locked
    // The count stops at 0 and does not go to -1. The surplus unlock has its own tally and is not
    // a problem in the host's list, which is still empty at the end.
    EXPECT_EQ(host.handles().LockCount(handle), 0);
    EXPECT_EQ(host.handles().UnbalancedUnlocks(), 1);

    utils().host_dispose_handle(handle);
    EXPECT_EQ(host.handles().LiveCount(), 0u);
    EXPECT_TRUE(host.problems().empty());
}

TEST_F(CallbacksTest, ANewHandleIsNotClearedButMarked) {
    PF_Handle handle = utils().host_new_handle(16);
    ASSERT_NE(handle, nullptr);
    const auto* block = static_cast<const unsigned char*>(*handle);
    // An effect that reads its block before writing it gets this marker and not zeros.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(block[i], kFreshHandleByte);
    utils().host_dispose_handle(handle);
}

TEST_F(CallbacksTest, HandlesTheHostNeverMadeAreNotedAndLeftAlone) {
    PF_Handle handle = utils().host_new_handle(8);
    utils().host_dispose_handle(handle);

    // The handle is stale from here on. Dispose, lock and unlock are each counted once as a call
    // on an unknown handle and each noted once as a problem, which gives 3 and 3. The test passes
    // the old value along but must not dereference it.
    utils().host_dispose_handle(handle);
    EXPECT_EQ(utils().host_lock_handle(handle), nullptr);
    utils().host_unlock_handle(handle);

    EXPECT_EQ(host.handles().UnknownHandleCalls(), 3);
    EXPECT_EQ(host.problems().size(), 3u);
}

TEST_F(CallbacksTest, NewWorldIsPaddedMarkedAndCoveredByItsExtentHint) {
    for (PF_NewWorldFlags flags : {PF_NewWorldFlag_NONE, PF_NewWorldFlag_DEEP_PIXELS}) {
        PF_EffectWorld world{};
        ASSERT_EQ(utils().new_world(ref(), 7, 3, flags, &world), PF_Err_NONE);
        const bool deep = flags == PF_NewWorldFlag_DEEP_PIXELS;
        EXPECT_EQ(IsDeep(world), deep);
        EXPECT_EQ(world.width, 7);
        EXPECT_EQ(world.height, 3);
        // Strictly greater, because the default layout pads its rows: 7 pixels take 28 bytes at 4
        // bytes each or 56 at 8, and rowbytes lies above that. Code that steps from row to row by
        // width times pixel size would miss the next row.
        EXPECT_GT(world.rowbytes, 7 * PixelSize(world));
        EXPECT_EQ(world.extent_hint.left, 0);
        EXPECT_EQ(world.extent_hint.top, 0);
        EXPECT_EQ(world.extent_hint.right, 7);
        EXPECT_EQ(world.extent_hint.bottom, 3);
        for (A_long y = 0; y < 3; ++y) {
            for (A_long x = 0; x < 7; ++x) {
                if (deep) {
                    EXPECT_EQ(std::memcmp(PixelAt<PF_Pixel16>(world, x, y), &kFreshPixel16, 8), 0);
                } else {
                    EXPECT_EQ(std::memcmp(PixelAt<PF_Pixel8>(world, x, y), &kFreshPixel8, 4), 0);
                }
            }
        }
        EXPECT_EQ(utils().dispose_world(ref(), &world), PF_Err_NONE);
        // Dispose also clears the pointer in the caller's struct, so a world that was given back
        // can be told from a live one.
        EXPECT_EQ(world.data, nullptr);
    }
    EXPECT_EQ(host.LiveWorlds(), 0u);
    EXPECT_TRUE(host.problems().empty());
}

TEST_F(CallbacksTest, NewWorldClearsOnlyWhenAsked) {
    PF_EffectWorld world{};
    ASSERT_EQ(utils().new_world(ref(), 2, 2, PF_NewWorldFlag_CLEAR_PIXELS, &world), PF_Err_NONE);
    // The far corner of the 2 by 2 world. The channels are unsigned, so a sum of 0 means that all
    // four are 0.
    const PF_Pixel8 pixel = *PixelAt<PF_Pixel8>(world, 1, 1);
    EXPECT_EQ(pixel.alpha + pixel.red + pixel.green + pixel.blue, 0);
    utils().dispose_world(ref(), &world);
}

TEST_F(CallbacksTest, NewWorldRefusesSizesOutOfRange) {
    PF_EffectWorld world{};
    // A negative width, a height one above the limit and a missing struct to fill are each
    // refused. No refusal leaves a live world behind, and each adds one problem, hence 3.
    EXPECT_EQ(utils().new_world(ref(), -1, 4, PF_NewWorldFlag_NONE, &world),
              PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(utils().new_world(ref(), 4, kMaxWorldDimension + 1, PF_NewWorldFlag_NONE, &world),
              PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(utils().new_world(ref(), 4, 4, PF_NewWorldFlag_NONE, nullptr),
              PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(host.LiveWorlds(), 0u);
    EXPECT_EQ(host.problems().size(), 3u);
}

TEST_F(CallbacksTest, DisposingAWorldTheHostDidNotMakeIsRefused) {
    PF_EffectWorld world{};
    ASSERT_EQ(utils().new_world(ref(), 2, 2, PF_NewWorldFlag_NONE, &world), PF_Err_NONE);
    // The copy keeps the data pointer that dispose clears in world itself, so it still looks like
    // a live world. The host has to refuse it from its own record of worlds, not from a null
    // pointer.
    PF_EffectWorld stale = world;
    ASSERT_EQ(utils().dispose_world(ref(), &world), PF_Err_NONE);

    EXPECT_EQ(utils().dispose_world(ref(), &stale), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(utils().dispose_world(ref(), nullptr), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(host.problems().size(), 2u);
}

TEST_F(CallbacksTest, AWorldWrittenPastItsPixelsIsNotedAtDispose) {
    PF_EffectWorld world{};
    ASSERT_EQ(utils().new_world(ref(), 3, 2, PF_NewWorldFlag_NONE, &world), PF_Err_NONE);
    // Columns run from 0 to 2, so x = 3 lies in the row's padding. The write damages the guard
    // there and no pixel of the next row.
    PixelAt<PF_Pixel8>(world, 3, 0)->alpha = 1;  // one pixel past the first row
    EXPECT_FALSE(host.WorldGuardsIntact());

    // Damage does not make dispose fail: the world is released, and only the problem list tells of
    // it.
    ASSERT_EQ(utils().dispose_world(ref(), &world), PF_Err_NONE);
    ASSERT_EQ(host.problems().size(), 1u);
    EXPECT_NE(host.problems()[0].what.find("outside its pixels"), std::string::npos);
}

// Repeats the fixture with unpadded rows, the one layout here in which rowbytes is exactly width
// times pixel size.
class TightRowsTest : public CallbacksTest {
  protected:
    TightRowsTest() : CallbacksTest(HostSettings{RowLayout::Tight}) {}
};

TEST_F(TightRowsTest, NewWorldRowsEndAtTheirLastPixel) {
    PF_EffectWorld world{};
    ASSERT_EQ(utils().new_world(ref(), 5, 2, PF_NewWorldFlag_DEEP_PIXELS, &world), PF_Err_NONE);
    EXPECT_EQ(world.rowbytes, 5 * 8);
    utils().dispose_world(ref(), &world);
}

TEST_F(CallbacksTest, WorldServicesRefuseAnEffectRefOfAnotherCall) {
    ParameterSet other;
    // A pointer that is not null but differs from the activation's effect_ref, so the refusals
    // below come from comparing the two and not from a null check.
    const PF_ProgPtr stranger = reinterpret_cast<PF_ProgPtr>(&other);
    PF_EffectWorld world{};
    EXPECT_EQ(utils().new_world(stranger, 2, 2, PF_NewWorldFlag_NONE, &world),
              PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(utils().fill(stranger, nullptr, nullptr, &world), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(host.LiveWorlds(), 0u);
    EXPECT_EQ(host.problems().size(), 2u);
}

TEST_F(CallbacksTest, WorldServicesRefuseMissingWorlds) {
    PF_EffectWorld world{};
    ASSERT_EQ(utils().new_world(ref(), 2, 2, PF_NewWorldFlag_NONE, &world), PF_Err_NONE);
    const PF_CompositeMode mode{PF_Xfer_IN_FRONT, 0, 255, 0, 32768};
    // Copy lacks its source, fill its destination and blend its second source, while the
    // effect_ref is valid each time.
    EXPECT_EQ(utils().copy(ref(), nullptr, &world, nullptr, nullptr), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(utils().fill(ref(), nullptr, nullptr, nullptr), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(utils().blend(ref(), &world, nullptr, 0, &world), PF_Err_BAD_CALLBACK_PARAM);
    // The mode is the only thing missing here. The same call with a mode succeeds just below, so
    // the refusal can have no other cause, such as using one world as both source and destination.
    EXPECT_EQ(utils().transfer_rect(ref(), PF_Quality_HI, PF_MF_Alpha_STRAIGHT, PF_Field_FRAME,
                                    nullptr, &world, nullptr, nullptr, 0, 0, &world),
              PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(utils().transfer_rect(ref(), PF_Quality_HI, PF_MF_Alpha_STRAIGHT, PF_Field_FRAME,
                                    nullptr, &world, &mode, nullptr, 0, 0, &world),
              PF_Err_NONE);
    utils().dispose_world(ref(), &world);
}

// return_msg is the only buffer an effect formats into through the host, so every text stops
// at its 256 bytes.
TEST_F(CallbacksTest, SprintfFormatsAndNeverWritesPastTheMessageBuffer) {
    // The array reaches 144 bytes beyond the 256-byte limit, so a write past the limit stays
    // inside it and shows up as a lost 'x'.
    char buffer[400];
    std::memset(buffer, 'x', sizeof buffer);
    // The result is the length without the terminator: the text has 16 characters, its zero goes
    // to index 16, and index 17 keeps its 'x'.
    EXPECT_EQ(utils().ansi.sprintf(buffer, "%s, v%d.%d", "Afterglaze", 1, 8), 16);
    EXPECT_STREQ(buffer, "Afterglaze, v1.8");
    EXPECT_EQ(buffer[17], 'x');

    const std::string longText(300, 'a');
    // Of 300 characters 255 are kept, plus the terminator. The result is the 255 stored, not the
    // 300 that the standard snprintf would return.
    EXPECT_EQ(utils().ansi.sprintf(buffer, "%s", longText.c_str()), 255);
    EXPECT_EQ(std::strlen(buffer), 255u);
    for (std::size_t i = 256; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], 'x') << i;
}

TEST_F(CallbacksTest, SprintfOfAShortTextLeavesTheRestOfASmallBufferAlone) {
    char buffer[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    // The buffer is much smaller than the 256-byte limit, so a routine that cleared or padded up
    // to the limit would run past its end. The text and its terminator need only bytes 0 to 2.
    utils().ansi.sprintf(buffer, "No");
    EXPECT_STREQ(buffer, "No");
    EXPECT_EQ(buffer[7], 'x');
}

TEST_F(CallbacksTest, SqrtIsTheSquareRoot) {
    // Both comparisons are exact. The root of 0.75 has no exact float value, so a result that
    // passed through float would fail the second one.
    EXPECT_EQ(utils().ansi.sqrt(0.25), 0.5);
    EXPECT_EQ(utils().ansi.sqrt(0.75), std::sqrt(0.75));
    EXPECT_EQ(host.calls().Count(HostCall::AnsiSqrt), 2);
}

TEST_F(CallbacksTest, TheBasicSuiteServesParamUtilsVersion2AndCountsWhatIsOutstanding) {
    const SPBasicSuite& basic = *host.basicSuite();
    const void* suite = nullptr;
    // The version passed here is not 1, although the constant's name ends so: a request for 1 is
    // refused below, and the next test gets the suite with a plain 2.
    ASSERT_EQ(basic.AcquireSuite(kPFParamUtilsSuite, kPFParamUtilsSuiteVersion1, &suite),
              kSPNoError);
    ASSERT_NE(suite, nullptr);
    EXPECT_EQ(host.OutstandingSuites(), 1);
    EXPECT_EQ(basic.ReleaseSuite(kPFParamUtilsSuite, kPFParamUtilsSuiteVersion1), kSPNoError);
    EXPECT_EQ(host.OutstandingSuites(), 0);

    // The variable still holds the pointer from the first acquire, so finding it null afterwards
    // shows that a refusal overwrites it.
    EXPECT_EQ(basic.AcquireSuite(kPFParamUtilsSuite, 1, &suite), kSuiteNotServed);
    EXPECT_EQ(suite, nullptr);
    EXPECT_EQ(basic.AcquireSuite("PF World Suite", 2, &suite), kSuiteNotServed);
    // The count is already back at 0, so there is no acquire left for this release to match. Of
    // the three refusals only one is noted as a problem.
    EXPECT_EQ(basic.ReleaseSuite(kPFParamUtilsSuite, kPFParamUtilsSuiteVersion1), kSuiteNotServed);
    EXPECT_EQ(host.problems().size(), 1u);
}

TEST_F(CallbacksTest, UpdateParamUiReplacesTheDefinitionOfTheActiveCall) {
    PF_ParamDef popup{};
    popup.param_type = PF_Param_POPUP;
    std::strcpy(popup.name, "Clear To");
    popup.u.pd.value = 2;
    popup.u.pd.num_choices = 2;
    popup.u.pd.u.namesptr = "Transparent|Current Frame";
    // Index -1 appends the popup, which becomes parameter 1 because the layer holds index 0.
    ASSERT_EQ(host.inter().add_param(ref(), -1, &popup), PF_Err_NONE);

    const void* suite = nullptr;
    ASSERT_EQ(host.basicSuite()->AcquireSuite(kPFParamUtilsSuite, 2, &suite), kSPNoError);
    // Changing a copy leaves params as it was, so the new flag can appear there only if the host
    // stores the definition it is sent.
    PF_ParamDef disabled = params.At(1);
    disabled.ui_flags = PF_PUI_DISABLED;
    EXPECT_EQ(static_cast<const PF_ParamUtilsSuite1*>(suite)->PF_UpdateParamUI(ref(), 1, &disabled),
              PF_Err_NONE);

    EXPECT_EQ(params.At(1).ui_flags, PF_PUI_DISABLED);
    host.basicSuite()->ReleaseSuite(kPFParamUtilsSuite, 2);
}

TEST(NoActiveHost, ServicesReportFailureAndTouchNothing) {
    HostServices host;
    PF_UtilCallbacks& utils = *host.utils();
    PF_EffectWorld world{};
    EXPECT_EQ(utils.host_new_handle(8), nullptr);
    EXPECT_EQ(utils.new_world(nullptr, 2, 2, PF_NewWorldFlag_NONE, &world),
              PF_Err_BAD_CALLBACK_PARAM);
    // Starts as a non-null pointer, so the null check after the failed acquire proves that the
    // call wrote to it.
    const void* suite = &host;
    EXPECT_NE(host.basicSuite()->AcquireSuite(kPFParamUtilsSuite, 2, &suite), kSPNoError);
    EXPECT_EQ(suite, nullptr);
    // Without an active host the calls are not even counted, so the ledger shows nothing of the
    // attempts above.
    EXPECT_EQ(host.calls().TotalCount(), 0);
    EXPECT_EQ(host.handles().LiveCount(), 0u);
    EXPECT_EQ(host.LiveWorlds(), 0u);
}

TEST(Activation, EndsWithItsScopeAndRestoresTheOneBefore) {
    HostServices outer;
    HostServices inner;
    ParameterSet params;
    {
        auto first = outer.Activate(params);
        {
            // Both hosts are activated on the same ParameterSet, and the newer activation decides
            // which one is active.
            auto second = inner.Activate(params);
            EXPECT_EQ(HostServices::Active(), &inner);
        }
        // Ending the inner activation brings outer back. Resetting the active host to null would
        // pass the last check but fail here.
        EXPECT_EQ(HostServices::Active(), &outer);
    }
    EXPECT_EQ(HostServices::Active(), nullptr);
}

}  // namespace
