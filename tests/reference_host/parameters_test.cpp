// The host's copy of the parameters: definitions as add_param declares them, values set by
// label and choice text with the ranges a host enforces, and PF_UpdateParamUI.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "reference_host/host_error.h"
#include "reference_host/parameter_set.h"

namespace {

using namespace afterglaze::refhost;

// Starts from a zeroed definition and copies at most sizeof name - 1 bytes, so the name stays
// terminated even for a long label. The definition holds the choices pointer itself, not the text,
// so that text must outlive it; the fixture passes a literal. Popup values count from 1, so the
// initial value and the default both mean the first item.
PF_ParamDef Popup(const char* label, const char* choices, A_short count) {
    PF_ParamDef def{};
    def.param_type = PF_Param_POPUP;
    std::strncpy(def.name, label, sizeof def.name - 1);
    def.u.pd.value = 1;
    def.u.pd.num_choices = count;
    def.u.pd.dephault = 1;
    def.u.pd.u.namesptr = choices;
    return def;
}

// Slider values are 16.16 fixed point: the range 0 to 0x10000 is 0.0 to 1.0, and the initial
// 0xC000 is 0.75. No accepted row of kSliderValues gives 0xC000, so finding it after a call means
// the value was not touched.
PF_ParamDef Slider(const char* label) {
    PF_ParamDef def{};
    def.param_type = PF_Param_FIX_SLIDER;
    std::strncpy(def.name, label, sizeof def.name - 1);
    def.u.fd.value = 0xC000;
    def.u.fd.valid_min = 0;
    def.u.fd.valid_max = 0x10000;
    return def;
}

class ParameterSetTest : public testing::Test {
  protected:
    // Index -1 appends. The set already holds the input layer at 0, so Transfer lands at 1 and
    // Accumulation at 2, and the tests use those indices directly. A failed ASSERT here keeps the
    // test body from running.
    void SetUp() override {
        ASSERT_EQ(params.Declare(-1, &transfer), PF_Err_NONE);
        ASSERT_EQ(params.Declare(-1, &accumulation), PF_Err_NONE);
    }

    // Six items are written but the count is 5, so "Beyond" lies outside the popup. "(-" is a
    // separator and a leading "(" marks a disabled item; both still take up a position.
    PF_ParamDef transfer = Popup("Transfer", "Blend|Screen|(-|Blend - Classic|(Hidden|Beyond", 5);
    PF_ParamDef accumulation = Slider("Accumulation");
    ParameterSet params;
};

TEST_F(ParameterSetTest, KeepsItsOwnCopiesOfTheDeclaredDefinitions) {
    // These edits come after SetUp has declared the definitions, so they reach the set only if it
    // still refers to the fixture's structs.
    std::strcpy(transfer.name, "Changed");
    transfer.u.pd.u.namesptr = "Other";

    EXPECT_EQ(params.Count(), 3);
    EXPECT_EQ(params.At(0).param_type, PF_Param_LAYER);
    EXPECT_EQ(params.Label(1), "Transfer");
    EXPECT_STREQ(params.At(1).u.pd.u.namesptr, "Blend|Screen|(-|Blend - Classic|(Hidden|Beyond");
    EXPECT_EQ(params.IndexOf("Accumulation"), 2);
}

TEST_F(ParameterSetTest, OffersTheFirstNumChoicesItemsOfTheChoiceText) {
    EXPECT_EQ(params.Choices(1),
              (std::vector<std::string>{"Blend", "Screen", "(-", "Blend - Classic", "(Hidden"}));
}

TEST_F(ParameterSetTest, SetsAPopupByTheTextOfItsChoice) {
    params.SetChoice("Transfer", "Blend - Classic");
    // The separator counts as the third item, which makes "Blend - Classic" number 4 rather than
    // 3.
    EXPECT_EQ(params.At(1).u.pd.value, 4);
}

struct RefusedChoice {
    const char* name;
    const char* label;
    const char* choice;
    const char* message;  // a part of the error text
};

// The first field becomes part of the test's name, so it must be unique in the table and hold
// nothing but letters, digits and underscores.
const RefusedChoice kRefusedChoices[] = {
    {"UnknownLabel", "Transfr", "Screen", "no parameter labelled \"Transfr\""},
    {"NotAPopup", "Accumulation", "Screen", "is not a popup"},
    {"UnknownChoice", "Transfer", "Dissolve", "offers no choice \"Dissolve\""},
    {"Separator", "Transfer", "(-", "separator"},
    {"DisabledItem", "Transfer", "(Hidden", "disabled"},
    {"BeyondNumChoices", "Transfer", "Beyond", "offers no choice"},
};

class RefusedChoiceTest : public ParameterSetTest,
                          public testing::WithParamInterface<RefusedChoice> {};

TEST_P(RefusedChoiceTest, IsRefusedWithAClearErrorAndTheValueKept) {
    try {
        params.SetChoice(GetParam().label, GetParam().choice);
        FAIL() << "accepted";
    } catch (const ParameterError& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().message), std::string::npos)
            << error.what();
    }
    // 1 is the value Popup starts with; a refusal that had already stored its choice would show
    // here.
    EXPECT_EQ(params.At(1).u.pd.value, 1);
}

INSTANTIATE_TEST_SUITE_P(Choices, RefusedChoiceTest, testing::ValuesIn(kRefusedChoices),
                         [](const auto& info) { return std::string(info.param.name); });

struct SliderValue {
    const char* name;
    double value;
    bool accepted;
    // Rows with accepted false put 0 here, and the test does not read it.
    PF_Fixed fixed;  // when accepted
};

// The rounding row scales to 32768.6 steps, which rounds to 0x8001 where truncation would give
// 0x8000. The row just below the minimum is exactly one step under 0. NaN compares false with both
// bounds, so a check of the form "below min or above max" would let it through.
const SliderValue kSliderValues[] = {
    {"Minimum", 0.0, true, 0},
    {"Maximum", 1.0, true, 0x10000},
    {"Quarter", 0.25, true, 0x4000},
    {"RoundsToTheNearestStep", 0.5 + 0.6 / 65536, true, 0x8001},
    {"JustBelowTheMinimum", -1.0 / 65536, false, 0},
    {"AboveTheMaximum", 1.5, false, 0},
    {"NotANumber", std::nan(""), false, 0},
};

class SliderValueTest : public ParameterSetTest, public testing::WithParamInterface<SliderValue> {};

TEST_P(SliderValueTest, IsTakenOnlyWithinTheValidRange) {
    const SliderValue& v = GetParam();
    if (v.accepted) {
        params.SetSlider("Accumulation", v.value);
        EXPECT_EQ(params.At(2).u.fd.value, v.fixed);
    } else {
        EXPECT_THROW(params.SetSlider("Accumulation", v.value), ParameterError);
        EXPECT_EQ(params.At(2).u.fd.value, 0xC000);
    }
}

INSTANTIATE_TEST_SUITE_P(Values, SliderValueTest, testing::ValuesIn(kSliderValues),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ParameterSetTest, SliderIsNotSetThroughAPopupLabel) {
    EXPECT_THROW(params.SetSlider("Transfer", 0.5), ParameterError);
}

// The current value is 2 (Screen) while the update carries 1, so the two outcomes can be told
// apart. The update starts as a copy of the current definition, which keeps its type and choice
// list valid and leaves five choices afterwards.
TEST_F(ParameterSetTest, UpdateUiTakesTheNewDefinitionButNotItsValue) {
    params.SetChoice("Transfer", "Screen");
    PF_ParamDef update = params.At(1);
    update.ui_flags = PF_PUI_DISABLED;
    update.u.pd.value = 1;

    ASSERT_EQ(params.UpdateUI(1, &update), PF_Err_NONE);

    EXPECT_EQ(params.At(1).ui_flags, PF_PUI_DISABLED);
    EXPECT_EQ(params.At(1).u.pd.value, 2);
    EXPECT_EQ(params.Choices(1).size(), 5u);
}

TEST_F(ParameterSetTest, UpdateUiRefusesWhatItCannotApply) {
    const PF_ParamDef slider = params.At(2);
    // Index 0 is the input layer and 3 is one past the last of three parameters; both are refused
    // although the definition itself is well formed.
    EXPECT_EQ(params.UpdateUI(0, &slider), PF_Err_INVALID_INDEX);
    EXPECT_EQ(params.UpdateUI(3, &slider), PF_Err_INVALID_INDEX);
    EXPECT_EQ(params.UpdateUI(1, &slider), PF_Err_BAD_CALLBACK_PARAM);  // a slider for a popup
    EXPECT_EQ(params.UpdateUI(2, nullptr), PF_Err_BAD_CALLBACK_PARAM);
}

TEST_F(ParameterSetTest, DeclareAppendsOnlyAtTheEnd) {
    const PF_ParamDef extra = Slider("Extra");
    // Position 1 is taken and is refused; 3 equals the current count, so it means the same as -1.
    // With the null definition refused as well, one parameter is added and the count goes from 3
    // to 4.
    EXPECT_EQ(params.Declare(1, &extra), PF_Err_INVALID_INDEX);
    EXPECT_EQ(params.Declare(3, &extra), PF_Err_NONE);
    EXPECT_EQ(params.Declare(-1, nullptr), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(params.Count(), 4);
}

TEST(ParameterSetLabels, ALabelWithoutTerminatorIsCutAtItsLastByte) {
    PF_ParamDef def = Slider("");
    // Fills the whole array, terminator included, so reading the name as a plain C string would
    // run past it. The test uses a fresh set without the fixture, hence index 1.
    std::memset(def.name, 'L', sizeof def.name);
    ParameterSet params;
    ASSERT_EQ(params.Declare(-1, &def), PF_Err_NONE);
    EXPECT_EQ(params.Label(1), std::string(sizeof def.name - 1, 'L'));
}

TEST_F(ParameterSetTest, CommandCopiesCarryTheInputLayerAndLeaveTheHostsCopyAlone) {
    PF_EffectWorld input{};
    input.width = 9;
    ParamArray array = params.ForCommand(&input);
    // The array hands out writable pointers, as an effect receives them. Writing a popup value and
    // a name through them must not show up in the set, while entry 0 takes its layer fields, here
    // width 9, from the world passed in.
    array.data()[1]->u.pd.value = 2;
    std::strcpy(array.data()[2]->name, "Scribbled");

    EXPECT_EQ(array.data()[0]->u.ld.width, 9);
    EXPECT_EQ(params.At(1).u.pd.value, 1);
    EXPECT_EQ(params.Label(2), "Accumulation");
}

}  // namespace
