// The validator's command sequence driver with the fuzzer choosing the steps: commands,
// parameter values, frames and host failures. After every command the validator's invariants
// must hold; any finding ends the run as a crash, with the findings printed.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "fuzz/fuzz_bytes.h"
#include "fuzz/fuzz_target.h"
#include "validator/effect_driver.h"
#include "validator/random_steps.h"

namespace afterglaze::fuzz {
namespace {

using validator::EffectSession;

class ByteChoices : public validator::Choices {
  public:
    explicit ByteChoices(FuzzBytes& bytes) : bytes_(bytes) {}
    uint32_t Below(uint32_t bound) override { return bytes_.Below(bound); }

  private:
    FuzzBytes& bytes_;
};

constexpr int kMostSteps = 64;

std::unique_ptr<EffectSession>& Session() {
    static std::unique_ptr<EffectSession> session;
    return session;
}

}  // namespace
}  // namespace afterglaze::fuzz

// The module is loaded once, before the first input, so that its coverage counts from the
// start; the runs share it as a host keeps a plug-in loaded.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    afterglaze::fuzz::Session() =
        std::make_unique<afterglaze::validator::EffectSession>(AFTERGLAZE_MODULE_PATH);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace afterglaze;
    std::ostringstream log;
    validator::Report report(log);
    {
        fuzz::FuzzBytes bytes(data, size);
        fuzz::ByteChoices choices(bytes);
        validator::RandomStepOptions options;
        options.maxSide = 24;
        validator::RandomSteps steps(choices, options);
        validator::EffectDriver driver(*fuzz::Session(), report,
                                       {"fuzz", "fuzzed sequence", 0, ""});
        for (int n = 0; n < fuzz::kMostSteps && !bytes.exhausted(); ++n) {
            driver.Apply(steps.Next(driver));
        }
        driver.Finish();
    }
    if (report.totals().findings != 0) {
        std::fputs(log.str().c_str(), stderr);
        std::abort();
    }
    return 0;
}
