// The native module loaded and driven as a host drives it: registration, global and parameter
// setup, instances with their own sequence data, parameter changes, renders, flattening and
// set-down, with the host's accounting back at zero when everything is gone.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "reference_host/reference_host.h"

namespace {

using namespace afterglaze::refhost;
using namespace afterglaze::pixels;

// Loads the built module and sends it the commands of a whole session, checking what comes back in
// out_data, in the parameters and in the host's accounting. The fixture's Effect has registered
// the module and run its setup before a test body starts. An EffectInstance on top of it adds
// sequence data, parameter values and renders. The last two tests build their own hosts, one to
// compare instances run together with instances run alone, the other to see every count return to
// zero.
const char kModulePath[] = AFTERGLAZE_MODULE_PATH;

class LoadedEffectTest : public testing::Test {
  protected:
    // Must come before effect, whose constructor already calls into the host. As members are
    // destroyed in reverse order, the host is also still there for the effect's set-down.
    HostServices host;
    Effect effect{kModulePath, host};
};

TEST_F(LoadedEffectTest, RegistrationReportsTheTenArgumentsOnce) {
    const RegistrationRecord& reg = effect.registration();
    EXPECT_EQ(reg.result, PF_Err_NONE);
    EXPECT_EQ(reg.callbackCalls, 1);
    EXPECT_EQ(reg.name, "Afterglaze");
    EXPECT_EQ(reg.matchName, "Afterglaze");
    EXPECT_EQ(reg.category, "$$$/MediaCore/FiltersAndEffects/Category/Time=Time");
    EXPECT_EQ(reg.entryPointName, "MainEntry");
    EXPECT_EQ(uint32_t(reg.kind), kPiplKindEffect);
    EXPECT_EQ(reg.apiVersionMajor, 13);
    EXPECT_EQ(reg.apiVersionMinor, 28);
    EXPECT_EQ(reg.reservedInfo, 8);
    // Compared with the URL in the module's own PiPL and not with a fixed text. If the resource
    // has no URL, the record must hold "(none)".
    EXPECT_EQ(reg.supportUrl, effect.module().pipl().supportUrl.value_or("(none)"));
}

TEST_F(LoadedEffectTest, CommandsCarryPFInDataFilledAsAHostFillsIt) {
    Image frame(6, 4, PixelDepth::Bits8);
    // Smaller than the 6 by 4 frame on every side, so taking the extent hint from the frame's
    // size, or the size from the hint, would fail a check below.
    frame.world().extent_hint = {1, 1, 5, 3};
    CommandArgs args;
    // Step and scale differ, and the time is not a multiple of the scale, so swapped fields would
    // show.
    args.timeline = {2, 48};
    args.currentTime = 10;
    args.input = &frame.world();
    ParameterSet params = effect.parameters();
    auto active = host.Activate(params);
    // Only fills the struct; no command is sent to the effect here.
    const PF_InData in = effect.MakeInData(active.effectRef(), params, args);

    EXPECT_EQ(in.utils, host.utils());
    EXPECT_EQ(in.inter.add_param, host.inter().add_param);
    EXPECT_NE(in.inter.add_param, nullptr);
    EXPECT_EQ(in.pica_basicP, host.basicSuite());
    EXPECT_EQ(in.effect_ref, active.effectRef());
    EXPECT_EQ(in.version.major, 13);
    EXPECT_EQ(in.version.minor, 28);
    EXPECT_EQ(uint32_t(in.appl_id), FourCharCode("FXTC"));
    // The layer counts as parameter 0, so the three declared parameters make 4.
    EXPECT_EQ(in.num_params, 4);
    EXPECT_EQ(in.quality, PF_Quality_HI);
    EXPECT_EQ(in.field, PF_Field_FRAME);
    EXPECT_EQ(in.current_time, 10);
    EXPECT_EQ(in.time_step, 2);
    EXPECT_EQ(in.local_time_step, 2);
    EXPECT_EQ(in.time_scale, 48u);
    EXPECT_EQ(in.width, 6);
    EXPECT_EQ(in.height, 4);
    EXPECT_EQ(in.extent_hint.left, 1);
    EXPECT_EQ(in.extent_hint.bottom, 3);
    for (const PF_RationalScale& scale :
         {in.downsample_x, in.downsample_y, in.pixel_aspect_ratio}) {
        EXPECT_EQ(scale.num, 1);
        EXPECT_EQ(scale.den, 1u);
    }
    EXPECT_EQ(in.in_flags, 0);
}

TEST_F(LoadedEffectTest, GlobalSetupReportsTheVersionAndOutFlags) {
    EXPECT_EQ(effect.version(), 0x000C0600u);
    EXPECT_EQ(effect.outFlags(), 0x06200014);
    EXPECT_EQ(effect.outFlags2(), 0);
}

TEST_F(LoadedEffectTest, ParameterSetupDeclaresTheThreeParametersAfterTheLayer) {
    const ParameterSet& params = effect.parameters();
    ASSERT_EQ(params.Count(), 4);
    EXPECT_EQ(params.Label(1), "Transfer");
    EXPECT_EQ(params.Label(2), "Accumulation");
    EXPECT_EQ(params.Label(3), "Clear To");
    EXPECT_EQ(params.Choices(1).size(), 18u);
    // The list is indexed from 0 while popup values count from 1, so the separator "(-" is value
    // 15. It takes up a place among the 18 entries although it cannot be chosen.
    EXPECT_EQ(params.Choices(1)[14], "(-");
    EXPECT_EQ(params.Choices(3), (std::vector<std::string>{"Transparent", "Current Frame"}));
    // The value is 16.16 fixed point: 0xC000 is 49152, and 49152 / 65536 = 0.75.
    EXPECT_EQ(params.At(2).u.fd.value, 0xC000);
}

TEST_F(LoadedEffectTest, AboutAndOptionsTextsComeBackFromReturnMsg) {
    const std::string about = effect.About();
    // Searching backwards from position 0 can match only at the very start, so the result is 0
    // exactly when the text begins this way. What follows the prefix is left open.
    EXPECT_EQ(about.rfind("Glintwork 1.9.1\rAfterglaze, v1.8  (Win x64)\r", 0), 0u) << about;
    // The message buffer has 256 bytes, one of which is the terminator.
    EXPECT_LE(about.size(), 255u);
    EXPECT_EQ(effect.Options(), "No options");
}

TEST_F(LoadedEffectTest, CommandsBeyondTheTableChangeNothingInOutData) {
    for (PF_Cmd cmd :
         {PF_Cmd{PF_Cmd_UNUSED_0}, PF_Cmd{PF_Cmd_FRAME_SETUP}, PF_Cmd{15}, PF_Cmd{-1}}) {
        CommandArgs args;
        const CommandResult result = effect.Send(cmd, args);
        EXPECT_EQ(result.err, PF_Err_NONE);
        // The struct is compared as a block of bytes with a zeroed one, so a change in any field
        // is seen without naming the fields.
        const PF_OutData untouched{};
        EXPECT_EQ(std::memcmp(&result.out, &untouched, sizeof untouched), 0) << cmd;
    }
}

TEST_F(LoadedEffectTest, ClearToIsEnabledOnlyForTheBlendChoices) {
    EffectInstance instance(effect);
    // Reads the definition anew at each call, because a changed choice makes the effect replace it
    // through PF_UpdateParamUI.
    auto disabled = [&] { return (instance.parameters().At(3).ui_flags & PF_PUI_DISABLED) != 0; };
    EXPECT_FALSE(disabled());
    instance.SetChoice("Transfer", "Screen");
    EXPECT_TRUE(disabled());
    instance.SetChoice("Transfer", "Blend - Classic");
    EXPECT_FALSE(disabled());
    instance.SetChoice("Transfer", "Composite Under - Classic");
    EXPECT_TRUE(disabled());
    // Each of the three changes may acquire the suite for its update, and every acquire must have
    // been matched by a release.
    EXPECT_EQ(host.OutstandingSuites(), 0);
}

TEST_F(LoadedEffectTest, ARefusedValueSendsNothingToTheEffect) {
    EffectInstance instance(effect);
    // The baseline is taken after the instance is made, since its setup makes host calls too.
    const int before = host.calls().TotalCount();
    // The separator is in the list but is no valid choice, and 1.01 is above the slider's range.
    // Both throw before the effect is told, so the host sees no call and the old value stays.
    EXPECT_THROW(instance.SetChoice("Transfer", "(-"), ParameterError);
    EXPECT_THROW(instance.SetSlider("Accumulation", 1.01), ParameterError);
    EXPECT_EQ(host.calls().TotalCount(), before);
    EXPECT_EQ(instance.parameters().At(1).u.pd.value, 1);
}

TEST_F(LoadedEffectTest, SequenceDataLivesInTheInstancesHandle) {
    EffectInstance instance(effect);
    const PF_Handle first = instance.sequenceData();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(host.handles().LockCount(first), 1);  // locked once at setup

    Image frame(6, 4, PixelDepth::Bits8);
    Image output(6, 4, PixelDepth::Bits8);
    DrawMovingPattern(frame, 0);
    instance.Render(frame, output, 0);
    // Asks the instance for its handle again and does not reuse first, because a command may hand
    // back a different one.
    EXPECT_TRUE(host.handles().Holds(instance.sequenceData()));
    EXPECT_EQ(host.LiveWorlds(), 1u);

    instance.Flatten();
    // Flattening releases the block and the world that belongs to it, and the instance is left
    // with no sequence data.
    EXPECT_EQ(instance.sequenceData(), nullptr);
    EXPECT_EQ(host.handles().LiveCount(), 0u);
    EXPECT_EQ(host.LiveWorlds(), 0u);

    instance.Resetup();
    instance.Render(frame, output, 1);  // after a save the next render makes a new block
    EXPECT_NE(instance.sequenceData(), nullptr);
    EXPECT_EQ(host.LiveWorlds(), 1u);
}

TEST_F(LoadedEffectTest, AFailedCommandIsReportedWithTheCommandAndItsCode) {
    EffectInstance instance(effect);
    Image frame(4, 4, PixelDepth::Bits16);
    Image output(4, 4, PixelDepth::Bits16);
    // The first render has to make a world for the history, so the fault strikes inside that
    // render and not in the instance's setup.
    host.calls().FailCall(HostCall::NewWorld, 1, PF_Err_INTERNAL_STRUCT_DAMAGED);
    try {
        instance.Render(frame, output, 0);
        FAIL() << "the render succeeded";
    } catch (const CommandError& error) {
        EXPECT_EQ(error.command(), PF_Cmd_RENDER);
        EXPECT_EQ(error.code(), PF_Err_INTERNAL_STRUCT_DAMAGED);
        // The message names the command together with its number.
        EXPECT_NE(std::string(error.what()).find("PF_Cmd_RENDER (11)"), std::string::npos);
    }
    instance.Render(frame, output, 0);  // the effect tries again on the next render
    EXPECT_EQ(host.LiveWorlds(), 1u);
}

// Every render of a fully transparent frame with the default "Blend" keeps the output
// transparent: a render that reached the output world cannot leave the fresh marker there.
TEST_F(LoadedEffectTest, TheOutputWorldIsWrittenWhole) {
    EffectInstance instance(effect);
    Image frame(5, 3, PixelDepth::Bits8);
    Image output(5, 3, PixelDepth::Bits8);
    frame.Fill(PF_Pixel8{0, 0, 0, 0});
    instance.Render(frame, output, 0);
    // Input and output have the same size and depth, so the pixel bytes can be compared directly.
    // The guards are checked apart from them, since a write outside the pixels would not change
    // these bytes.
    EXPECT_EQ(output.PixelBytes(), frame.PixelBytes());
    EXPECT_TRUE(output.GuardsIntact());
}

// Sequences rendered by two instances side by side equal the same sequences rendered by each
// instance alone: nothing of one reaches the other.
TEST(SeveralInstances, EachKeepsItsOwnAccumulation) {
    struct Setting {
        const char* transfer;
        double accumulation;
        PixelDepth depth;
    };
    // Mode, amount and depth differ between neighbours, so a setting or a history that leaked from
    // one instance to another would change the pixels.
    const Setting settings[] = {{"Screen", 0.5, PixelDepth::Bits8},
                                {"Composite Over - Classic", 0.75, PixelDepth::Bits16},
                                {"Blend", 0.9, PixelDepth::Bits8}};
    constexpr int kFrames = 5;

    // Renders one setting with a host, an effect and an instance of its own, which gives the
    // reference for the shared run below.
    auto alone = [&](const Setting& s) {
        HostServices host;
        Effect effect(kModulePath, host);
        EffectInstance instance(effect);
        instance.SetChoice("Transfer", s.transfer);
        instance.SetSlider("Accumulation", s.accumulation);
        std::vector<std::vector<unsigned char>> frames;
        Image input(9, 7, s.depth);
        Image output(9, 7, s.depth);
        for (int n = 0; n < kFrames; ++n) {
            DrawMovingPattern(input, n);
            instance.Render(input, output, n);
            frames.push_back(output.PixelBytes());
        }
        return frames;
    };

    HostServices host;
    Effect effect(kModulePath, host);
    // Held by pointer, so the instances stay at their addresses while the vector grows.
    std::vector<std::unique_ptr<EffectInstance>> instances;
    for (const Setting& s : settings) {
        instances.push_back(std::make_unique<EffectInstance>(effect));
        instances.back()->SetChoice("Transfer", s.transfer);
        instances.back()->SetSlider("Accumulation", s.accumulation);
    }
    std::vector<std::vector<std::vector<unsigned char>>> together(std::size(settings));
    // Frames are the outer loop and instances the inner one, so each instance renders frame n
    // before any renders frame n + 1. State shared between them would be overwritten by the
    // neighbours before its owner used it again.
    for (int n = 0; n < kFrames; ++n) {
        for (std::size_t i = 0; i < std::size(settings); ++i) {
            Image input(9, 7, settings[i].depth);
            Image output(9, 7, settings[i].depth);
            DrawMovingPattern(input, n);
            instances[i]->Render(input, output, n);
            together[i].push_back(output.PixelBytes());
        }
    }
    // Each instance must own a block of its own; equal pixels alone would not show that.
    EXPECT_NE(instances[0]->sequenceData(), instances[1]->sequenceData());
    for (std::size_t i = 0; i < std::size(settings); ++i) {
        EXPECT_EQ(together[i], alone(settings[i])) << settings[i].transfer;
    }
}

// A whole session, with renders at both depths, a size change, a flatten and a failure on the
// way, gives back every handle, world and suite.
TEST(Accounting, AFullLifecycleEndsWithNothingLive) {
    HostServices host;
    {
        Effect effect(kModulePath, host);
        {
            EffectInstance first(effect);
            // Runs on a time step of 2, which is why its renders below take place at 2 * n while
            // those of first take place at n.
            EffectInstance second(effect, Timeline{2, 60});
            first.SetChoice("Transfer", "Soft Light");
            second.SetChoice("Transfer", "Blend - Classic");
            for (int n = 0; n < 4; ++n) {
                // Widths go 8, 9, 10, 11 and the depth changes at n = 2, so every render after the
                // first meets a frame that does not fit the world kept from the one before.
                const PixelDepth depth = n < 2 ? PixelDepth::Bits8 : PixelDepth::Bits16;
                Image input(8 + n, 6, depth);
                Image output(8 + n, 6, depth);
                DrawMovingPattern(input, n);
                first.Render(input, output, n);
                second.Render(input, output, 2 * n);
            }
            first.Flatten();
            // After the flatten the next render starts over and has to clear a new history world,
            // and that clearing is the call that fails.
            host.calls().FailCall(HostCall::Fill, 1, PF_Err_OUT_OF_MEMORY);
            Image input(3, 3, PixelDepth::Bits8);
            Image output(3, 3, PixelDepth::Bits8);
            EXPECT_THROW(first.Render(input, output, 0), CommandError);
            // Both counts are above 0 whatever the failed render left behind, because second was
            // not flattened and still holds its block and world.
            EXPECT_GT(host.handles().LiveCount(), 0u);
            EXPECT_GT(host.LiveWorlds(), 0u);
        }
        // Both instances are gone while the effect is still loaded, so their own set-down must
        // have released everything, including what the failed render had made.
        EXPECT_EQ(host.handles().LiveCount(), 0u);
        EXPECT_EQ(host.LiveWorlds(), 0u);
        // Closed by hand before the scope ends. The destructor still runs afterwards and must add
        // no problem to the list.
        effect.Close();
    }
    EXPECT_EQ(host.OutstandingSuites(), 0);
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(host.problems().empty()) << host.problems().front().what;
    EXPECT_EQ(host.handles().UnknownHandleCalls(), 0);
}

}  // namespace
