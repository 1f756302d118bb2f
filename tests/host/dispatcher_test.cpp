// MainEntry: the command table, About, Global Setup, Options and the exception guard.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <new>
#include <stdexcept>

#include "host/pf_error.h"
#include "tests/common/fake_host.h"

namespace afterglaze::testing {
namespace {

// Sends commands to the effect through a FakeHost and checks what comes back: the error code, the
// message, the version and flags, and the log of host calls. Each case builds its own host, so
// nothing recorded carries over between cases. Lines splits a message at carriage returns for the
// About test. The last test throws from the host's onCall hook to see how exceptions are turned
// into error codes.
std::vector<std::string> Lines(const std::string& text) {
    // Starting with one empty line keeps lines.back() valid from the first character. Empty text
    // gives one empty line, and a trailing return adds another.
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '\r') {
            lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    return lines;
}

class QuietCommand : public ::testing::TestWithParam<PF_Cmd> {};

TEST_P(QuietCommand, ReturnsZeroAndTouchesNothing) {
    FakeHost host;
    // A nonzero fill lets a stray write of zero show up in the comparison below.
    std::memset(&host.out, 0x3C, sizeof host.out);
    const PF_OutData before = host.out;
    const PF_InData inBefore = host.in;
    EXPECT_EQ(host.Send(GetParam()), PF_Err_NONE);
    EXPECT_EQ(std::memcmp(&before, &host.out, sizeof before), 0);
    EXPECT_EQ(std::memcmp(&inBefore, &host.in, sizeof inBefore), 0);
    EXPECT_TRUE(host.calls.empty());
}

// Besides the named commands, the list holds numbers past both ends of the command range, down to
// INT_MIN, so a table indexed by command has to reject negative values too.
INSTANTIATE_TEST_SUITE_P(UnusedAndUnknown, QuietCommand,
                         ::testing::Values(PF_Cmd_UNUSED_0, PF_Cmd_GLOBAL_SETDOWN,
                                           PF_Cmd_SEQUENCE_RESETUP, PF_Cmd_FRAME_SETUP,
                                           PF_Cmd_FRAME_SETDOWN, 15, 16, 1000, INT_MAX, -1, -4,
                                           INT_MIN));

TEST(About, WritesTheSixLines) {
    FakeHost host;
    ASSERT_EQ(host.Send(PF_Cmd_ABOUT), PF_Err_NONE);
    const std::vector<std::string> lines = Lines(host.out.return_msg);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "Glintwork 1.9.1");
    EXPECT_EQ(lines[1], "Afterglaze, v1.8  (Win x64)");
    // rfind with position 0 tests only whether the line starts with the word; the rest of the line
    // is free to change.
    EXPECT_EQ(lines[2].rfind("Copyright", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4], "Accumulation buffer, blends layer with previous frames.");
    EXPECT_EQ(lines[5], "Reading the manual before using this effect is highly recommended!");
}

TEST(About, AppendsTheHostsPreviousMessage) {
    FakeHost host;
    ASSERT_EQ(host.Send(PF_Cmd_ABOUT), PF_Err_NONE);
    const std::string plain = host.out.return_msg;
    // This replaces the first About text, so the second call finds only "!x" in the buffer and
    // must put its own text in front of it.
    std::strcpy(host.out.return_msg, "!x");
    ASSERT_EQ(host.Send(PF_Cmd_ABOUT), PF_Err_NONE);
    EXPECT_EQ(std::string(host.out.return_msg), plain + "!x");
}

TEST(About, CutsTheTextAt255Characters) {
    FakeHost host;
    ASSERT_EQ(host.Send(PF_Cmd_ABOUT), PF_Err_NONE);
    const std::string plain = host.out.return_msg;
    // 255 characters and the terminator fill 256 bytes. The effect's own text comes first, so the
    // cut falls on the host's message: a plain text of 200 characters would leave room for 55 of
    // the m's.
    std::memset(host.out.return_msg, 'm', 255);
    host.out.return_msg[255] = '\0';
    ASSERT_EQ(host.Send(PF_Cmd_ABOUT), PF_Err_NONE);
    const std::string text(host.out.return_msg);
    ASSERT_EQ(text.size(), 255u);
    EXPECT_EQ(text, (plain + std::string(255, 'm')).substr(0, 255));
}

TEST(GlobalSetup, SetsVersionAndAddsOutFlagsKeepingTheHosts) {
    FakeHost host;
    // With all bits set beforehand, the expected version can only come from an assignment, not
    // from adding bits.
    host.out.my_version = 0xFFFFFFFF;
    host.out.out_flags = 0x1 | PF_OutFlag_NON_PARAM_VARY;
    host.out.out_flags2 = 0x77;
    ASSERT_EQ(host.Send(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE);
    EXPECT_EQ(host.out.my_version, 0x000C0600u);
    // The host's 0x1 is still the lowest bit here, so the effect's flags are added to those
    // already set. out_flags2 has to stay exactly as it was.
    EXPECT_EQ(host.out.out_flags, 0x06200015);
    EXPECT_EQ(host.out.out_flags2, 0x77);
    EXPECT_TRUE(host.calls.empty());
}

TEST(Options, AnswersNoOptions) {
    FakeHost host;
    ASSERT_EQ(host.Send(PF_Cmd_DO_DIALOG), PF_Err_NONE);
    EXPECT_STREQ(host.out.return_msg, "No options");
    EXPECT_EQ(host.out.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE, 0);
}

class ContextCommand : public ::testing::TestWithParam<PF_Cmd> {};

TEST_P(ContextCommand, FailsWithoutABasicSuiteBeforeAnyWork) {
    FakeHost host;
    host.in.pica_basicP = nullptr;
    EXPECT_EQ(host.Send(GetParam()), PF_Err_BAD_CALLBACK_PARAM);
    // The missing suite must be noticed before the first host call, since even a failed call would
    // be recorded.
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(host.addedParams.empty());
}

INSTANTIATE_TEST_SUITE_P(Commands, ContextCommand,
                         ::testing::Values(PF_Cmd_PARAMS_SETUP, PF_Cmd_RENDER,
                                           PF_Cmd_USER_CHANGED_PARAM, PF_Cmd_UPDATE_PARAMS_UI));

TEST(Guard, TurnsExceptionsIntoHostErrors) {
    struct Case {
        const char* name;
        std::function<void()> raise;
        PF_Err expected;
    };
    // The first two cases carry the same number, 1234, but only PFError passes it on to the host.
    // A bare int ends as the general callback error, like any other unknown exception.
    const Case cases[] = {
        {"host error code", [] { throw PFError(1234); }, 1234},
        {"a bare int, not a host error code", [] { throw PF_Err{1234}; },
         PF_Err_BAD_CALLBACK_PARAM},
        {"out of memory", [] { throw std::bad_alloc(); }, PF_Err_OUT_OF_MEMORY},
        {"anything else", [] { throw std::runtime_error("x"); }, PF_Err_BAD_CALLBACK_PARAM},
        {"not even an exception class", [] { throw 2.5; }, PF_Err_BAD_CALLBACK_PARAM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHost host;
        // A render throws from inside RenderFrame, at its first host call.
        host.onCall = [&](const std::string&) { c.raise(); };
        EXPECT_EQ(host.Send(PF_Cmd_RENDER), c.expected);
        // The parameter-interface update throws after its suite was acquired.
        host.onCall = [&](const std::string& op) {
            // Throwing only at this call lets the suite be acquired first, so its release has to
            // happen while the exception unwinds.
            if (op == "PF_UpdateParamUI") c.raise();
        };
        EXPECT_EQ(host.Send(PF_Cmd_UPDATE_PARAMS_UI), c.expected);
        // Two empty lists would be equal as well; the count of one below proves that a suite
        // really was acquired and given back.
        EXPECT_EQ(host.acquiredSuites, host.releasedSuites);
        EXPECT_EQ(host.releasedSuites.size(), 1u);
    }
}

}  // namespace
}  // namespace afterglaze::testing
