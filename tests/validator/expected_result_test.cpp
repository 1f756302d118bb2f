// What a command must answer, from the calls it made: the first refused call that the effect
// tests decides, unchanged.
#include <gtest/gtest.h>

#include "validator/effect_rules.h"

namespace afterglaze::validator {
namespace {

using refhost::HostCall;

// Builds short lists of call records by hand and checks which error code, and which description of
// its cause, the rule derives from them. One helper makes a call that succeeded and the other a
// refused one, and the table combines them in the order the effect would have made the calls.
refhost::CallRecord Made(HostCall call) {
    return {call, 1, false, PF_Err_NONE};
}

// The default 4711 is easy to recognise, so an expected 4711 means the refusal's own code was
// passed on.
refhost::CallRecord Refused(HostCall call, PF_Err code = 4711) {
    return {call, 1, true, code};
}

struct Case {
    const char* name;
    std::vector<refhost::CallRecord> calls;
    PF_Err expected;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class ExpectedAnswerTest : public ::testing::TestWithParam<Case> {};

TEST_P(ExpectedAnswerTest, FollowsTheFirstRefusedCall) {
    EXPECT_EQ(ExpectedAnswer(GetParam().calls).code, GetParam().expected);
}

// A refused NewHandle or AcquireSuite gives a fixed error in place of the record's 4711. A refused
// LockHandle is passed over, so the NewWorld after it decides and the answer is 9.
INSTANTIATE_TEST_SUITE_P(
    Calls, ExpectedAnswerTest,
    ::testing::Values(
        Case{"nothing", {}, PF_Err_NONE},
        Case{"nothing refused", {Made(HostCall::Copy), Made(HostCall::Fill)}, PF_Err_NONE},
        Case{"a refused copy", {Made(HostCall::Fill), Refused(HostCall::Copy)}, 4711},
        Case{"any code", {Refused(HostCall::Blend, -7)}, -7},
        Case{"the first of two", {Refused(HostCall::Fill, 1), Refused(HostCall::Copy, 2)}, 1},
        Case{"a null handle", {Refused(HostCall::NewHandle)}, PF_Err_OUT_OF_MEMORY},
        Case{"a lock is not tested", {Refused(HostCall::LockHandle)}, PF_Err_NONE},
        Case{"nor is it the first",
             {Refused(HostCall::LockHandle), Refused(HostCall::NewWorld, 9)},
             9},
        Case{"a missing suite", {Refused(HostCall::AcquireSuite)}, PF_Err_BAD_CALLBACK_PARAM},
        Case{"a refused update",
             {Made(HostCall::AcquireSuite), Refused(HostCall::UpdateParamUI)},
             4711}),
    [](const auto& info) {
        // GoogleTest allows only letters, digits and underscores in a test name, so "a null
        // handle" becomes "a_null_handle".
        std::string name = info.param.name;
        for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST(ExpectedAnswer, NamesItsCause) {
    // The copy is second in the list but is described as #1, so the number is not its position
    // among all calls.
    EXPECT_EQ(ExpectedAnswer({Made(HostCall::Fill), Refused(HostCall::Copy)}).Describe(),
              "4711 from utils->copy #1");
    EXPECT_EQ(ExpectedAnswer({}).Describe(), "0");
}

}  // namespace
}  // namespace afterglaze::validator
