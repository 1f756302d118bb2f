// SetupParameters and UpdateClearToEnable through MainEntry.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/common/fake_host.h"

namespace afterglaze::testing {
namespace {

// Compares the parameter definitions the effect hands to the host, byte for byte, with definitions
// built here by hand. Zeroed clears the whole record first, because memcmp also sees padding and
// the unused parts of the union. ExpectedDefinitions fills in the three parameters, and
// HostsClearTo turns the third into one a host has already changed. The setup tests check what is
// declared and what a failure leaves behind; the update tests check that Clear To is switched on
// and off and that the suite is released.
PF_ParamDef Zeroed() {
    PF_ParamDef def;
    std::memset(&def, 0, sizeof def);
    return def;
}

// The three definitions, written out field by field.
std::vector<PF_ParamDef> ExpectedDefinitions() {
    PF_ParamDef transfer = Zeroed();
    transfer.uu.id = 1;
    transfer.param_type = PF_Param_POPUP;
    std::strcpy(transfer.name, "Transfer");
    transfer.flags = 66;
    transfer.u.pd.value = 1;
    // Counts every entry of the menu text, including the separator "(-" at position 15, so Blend -
    // Classic is choice 16. Choices are numbered from 1.
    transfer.u.pd.num_choices = 18;
    transfer.u.pd.dephault = 1;

    PF_ParamDef accumulation = Zeroed();
    accumulation.uu.id = 2;
    accumulation.param_type = PF_Param_FIX_SLIDER;
    std::strcpy(accumulation.name, "Accumulation");
    // 16.16 fixed point: 0xC000 is 49152 / 65536 = 0.75, and the maximum 0x10000 is 1.0.
    accumulation.u.fd.value = 0xC000;
    accumulation.u.fd.valid_min = 0;
    accumulation.u.fd.valid_max = 0x10000;
    accumulation.u.fd.slider_min = 0;
    accumulation.u.fd.slider_max = 0x10000;
    accumulation.u.fd.dephault = 0xC000;
    accumulation.u.fd.precision = 1;
    accumulation.u.fd.display_flags = 1;

    PF_ParamDef clearTo = Zeroed();
    clearTo.uu.id = 3;
    clearTo.param_type = PF_Param_POPUP;
    std::strcpy(clearTo.name, "Clear To");
    clearTo.flags = 32;
    clearTo.u.pd.value = 1;
    clearTo.u.pd.num_choices = 2;
    clearTo.u.pd.dephault = 1;
    return {transfer, accumulation, clearTo};
}

TEST(SetupParameters, DeclaresTheThreeParametersByteForByte) {
    FakeHost host;
    host.out.num_params = 77;
    ASSERT_EQ(host.Send(PF_Cmd_PARAMS_SETUP), PF_Err_NONE);
    // The three declared parameters plus the input layer, which takes index 0.
    EXPECT_EQ(host.out.num_params, 4);
    ASSERT_EQ(host.addedParams.size(), 3u);
    EXPECT_STREQ(host.addedParams[0].u.pd.u.namesptr,
                 "Blend|Composite Over|Composite Under|Screen|Add|Soft Light|Hard Light|Lighten|"
                 "Darken|Multiply|Difference|Color|Overlay|Luminosity|(-|Blend - Classic|"
                 "Composite Over - Classic|Composite Under - Classic");
    EXPECT_STREQ(host.addedParams[2].u.pd.u.namesptr, "Transparent|Current Frame");

    std::vector<PF_ParamDef> expected = ExpectedDefinitions();
    // The menu texts were compared as strings above. Their addresses belong to the effect and
    // cannot be predicted, so they are copied over before the byte comparison. The slider has no
    // such pointer.
    expected[0].u.pd.u.namesptr = host.addedParams[0].u.pd.u.namesptr;
    expected[2].u.pd.u.namesptr = host.addedParams[2].u.pd.u.namesptr;
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(std::memcmp(&expected[i], &host.addedParams[i], sizeof(PF_ParamDef)), 0);
    }
    // Any other host call during setup, or another argument, fails here.
    for (const HostCall& call : host.calls) EXPECT_EQ(call, (HostCall{"add_param", {-1}}));
    EXPECT_TRUE(host.acquiredSuites.empty());
}

TEST(SetupParameters, StopsAtTheFirstFailingAddParam) {
    FakeHost host;
    host.out.num_params = 77;
    // Call indexes start at 0, so this fails the second add_param. That call is still recorded,
    // which gives two calls but only one stored definition.
    host.FailCall(1, PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_EQ(host.Send(PF_Cmd_PARAMS_SETUP), PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_EQ(host.CountOf("add_param"), 2u);
    EXPECT_EQ(host.addedParams.size(), 1u);
    // The count stays at the host's 77, so it may be written only once every parameter has been
    // added.
    EXPECT_EQ(host.out.num_params, 77);
}

// A Clear To definition as a host holds it, with bits of its own in every field.
PF_ParamDef HostsClearTo(bool disabled) {
    PF_ParamDef def = ExpectedDefinitions()[2];
    def.ui_flags = 0x1 | 0x400 | (disabled ? PF_PUI_DISABLED : 0);
    def.ui_width = 120;
    // Differs from the default of 1, so an update built from a fresh definition instead of the
    // host's would be caught.
    def.u.pd.value = 2;
    def.u.pd.u.namesptr = "Transparent|Current Frame";
    def.unused = 0x5151;
    return def;
}

TEST(UpdateClearToEnable, EnablesClearToOnlyForTheBlendChoices) {
    for (PF_Cmd cmd : {PF_Cmd_USER_CHANGED_PARAM, PF_Cmd_UPDATE_PARAMS_UI}) {
        for (A_long transfer = 1; transfer <= 18; ++transfer) {
            for (bool wasDisabled : {false, true}) {
                SCOPED_TRACE(::testing::Message() << "cmd " << cmd << " transfer " << transfer
                                                  << " was disabled " << wasDisabled);
                FakeHost host;
                host.SetTransfer(transfer);
                // Index 3 is Clear To, as the array starts with the input layer. SetTransfer fills
                // index 1.
                host.paramDefs[3] = HostsClearTo(wasDisabled);
                A_long changedIndex = 2;  // names a parameter that is not Transfer
                ASSERT_EQ(host.Send(cmd, &changedIndex), PF_Err_NONE);
                // One update is expected even when the state is already right, as with transfer 1
                // and Clear To enabled.
                ASSERT_EQ(host.updatedParamUi.size(), 1u);
                EXPECT_EQ(host.updatedParamUi[0].first, 3);

                PF_ParamDef expected = HostsClearTo(wasDisabled);
                // 1 is Blend and 16 is Blend - Classic in the menu.
                const bool enabled = transfer == 1 || transfer == 16;
                // Only the disabled bit may change. With transfer 2 and Clear To enabled, 0x401
                // gains that bit and keeps the other two.
                expected.ui_flags = enabled ? (expected.ui_flags & ~PF_PUI_DISABLED)
                                            : (expected.ui_flags | PF_PUI_DISABLED);
                EXPECT_EQ(std::memcmp(&expected, &host.updatedParamUi[0].second, sizeof expected),
                          0);
                EXPECT_EQ(host.acquiredSuites,
                          (std::vector<std::string>{"PF Param Utils Suite 2"}));
                EXPECT_EQ(host.releasedSuites, host.acquiredSuites);
            }
        }
    }
}

TEST(UpdateClearToEnable, PassesTheHostsResultBack) {
    FakeHost host;
    host.FailCall(1, PF_Interrupt_CANCEL);  // AcquireSuite succeeds, PF_UpdateParamUI fails
    EXPECT_EQ(host.Send(PF_Cmd_UPDATE_PARAMS_UI), PF_Interrupt_CANCEL);
    // The suite has to be given back even though the update itself failed.
    EXPECT_EQ(host.releasedSuites.size(), 1u);
}

TEST(UpdateClearToEnable, FailsWith516WhenTheSuiteCannotBeHad) {
    {
        FakeHost host;
        host.offerParamUtils = false;  // AcquireSuite answers with a null suite
        EXPECT_EQ(host.Send(PF_Cmd_USER_CHANGED_PARAM), PF_Err_BAD_CALLBACK_PARAM);
        // Nothing was obtained, so a release here would be unbalanced.
        EXPECT_TRUE(host.releasedSuites.empty());
        EXPECT_TRUE(host.updatedParamUi.empty());
    }
    {
        FakeHost host;
        host.FailCall(0, PF_Err_INVALID_CALLBACK);  // AcquireSuite reports an error
        // The host's own code is not passed on: failing to get the suite gives the same error
        // whether the host reports a failure or hands back null.
        EXPECT_EQ(host.Send(PF_Cmd_USER_CHANGED_PARAM), PF_Err_BAD_CALLBACK_PARAM);
        EXPECT_TRUE(host.releasedSuites.empty());
    }
}

}  // namespace
}  // namespace afterglaze::testing
