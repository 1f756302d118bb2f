// The PiPL the build embeds, and the registration call that must tell the same story.
#include "resources/pipl.h"

#include <gtest/gtest.h>

#include "host/entry_points.h"
#include "tests/common/pipl_check.h"

namespace afterglaze::testing {
namespace {

// Checks the embedded PiPL bytes with a shared checker, then calls the registration entry point
// with a recording callback and compares what it reported with literal values. The callback leaves
// its arguments in globals, and the tests read them once the entry point has returned. Another
// global holds the error the callback gives back, so a test sets it before making the call.
TEST(Pipl, HasTheThirteenPropertiesExactly) {
    const auto problems = CheckAfterglazePipl(kPiplBytes, AFTERGLAZE_SUPPORT_URL);
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

TEST(Pipl, CheckerNoticesADamagedByte) {
    // Guards the checker itself: the first padding byte of "name" made nonzero.
    auto damaged = kPiplBytes;
    // Index 37 is tied to the layout of the bytes before it: if anything ahead of that padding
    // changes size, this index must move too.
    damaged[10 + 16 + 11] = 1;
    EXPECT_FALSE(CheckAfterglazePipl(damaged, AFTERGLAZE_SUPPORT_URL).empty());
}

struct Registration {
    std::vector<std::string> texts;
    std::vector<A_long> numbers;
    PF_PluginDataPtr handle = nullptr;
};
Registration gRegistration;
PF_Err gCallbackResult = PF_Err_NONE;

// Stores copies of the texts, so they stay valid whatever the caller does with its strings
// afterwards.
PF_Err RecordRegistration(PF_PluginDataPtr inPtr, const A_u_char* name, const A_u_char* matchName,
                          const A_u_char* category, const A_u_char* entryPoint, A_long kind,
                          A_long major, A_long minor, A_long reserved, const A_u_char* url) {
    auto text = [](const A_u_char* t) { return std::string(reinterpret_cast<const char*>(t)); };
    gRegistration.handle = inPtr;
    gRegistration.texts = {text(name), text(matchName), text(category), text(entryPoint),
                           text(url)};
    gRegistration.numbers = {kind, major, minor, reserved};
    return gCallbackResult;
}

TEST(Registration, ReportsTheSameFactsAsThePipl) {
    // Only the address matters: it must reach the callback unchanged.
    int token = 0;
    gCallbackResult = PF_Err_NONE;
    ASSERT_EQ(PluginDataEntryFunction2(&token, RecordRegistration, nullptr, "host", "1"), 0);
    EXPECT_EQ(gRegistration.handle, &token);
    EXPECT_EQ(gRegistration.texts,
              (std::vector<std::string>{"Afterglaze", "Afterglaze",
                                        "$$$/MediaCore/FiltersAndEffects/Category/Time=Time",
                                        "MainEntry", AFTERGLAZE_SUPPORT_URL}));
    EXPECT_EQ(gRegistration.numbers, (std::vector<A_long>{0x65464B54, 13, 28, 8}));
}

TEST(Registration, HandsTheCallbacksErrorBack) {
    // A code offset by 1000 shows that the callback's own value comes back, not a general failure
    // code.
    gCallbackResult = PF_Err_OUT_OF_MEMORY + 1000;
    EXPECT_EQ(PluginDataEntryFunction2(nullptr, RecordRegistration, nullptr, nullptr, nullptr),
              PF_Err_OUT_OF_MEMORY + 1000);
}

}  // namespace
}  // namespace afterglaze::testing
