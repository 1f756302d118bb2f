// Random sequences for the time given: sequence n follows from the seed plus n, so a finding's
// seed, given as --seed, replays its sequence first.
#include <chrono>

#include "validator/checks.h"
#include "validator/effect_driver.h"
#include "validator/random_steps.h"

namespace afterglaze::validator {
namespace {

int StepsPerSequence(int level) {
    return level >= kMaxLevel ? 200 : 100;
}

// The steps and options depend on the level as well as the seed, so a seed found at one level need
// not give the same sequence at another.
RandomStepOptions OptionsFor(int level) {
    RandomStepOptions options;
    options.hostFailures = level >= 2;
    options.maxInstances = level >= kMaxLevel ? 4 : 3;
    options.maxSide = level >= kMaxLevel ? 160 : 48;
    return options;
}

}  // namespace

void CheckRandomSequences(CheckContext& context) {
    const auto clock = std::chrono::steady_clock::now;
    const auto deadline = clock() + std::chrono::duration<double>(context.options.seconds);
    long sequences = 0;
    // The deadline is looked at between sequences: the first runs however short the time, and one
    // under way is not cut off. Zero or negative seconds run none.
    while (context.options.seconds > 0 && (sequences == 0 || clock() < deadline)) {
        const uint64_t seed = context.options.seed + static_cast<uint64_t>(sequences);
        ++sequences;
        ++context.report.totals().scenarioRuns;
        const FindingContext where{"random sequences", "random sequence", seed, ""};
        try {
            // Made inside the try, so a module that cannot be loaded is a finding for this seed
            // and the loop goes on with the next.
            EffectDriver driver(context.options.module, context.report, where);
            SeededChoices choices(seed);
            RandomSteps random(choices, OptionsFor(context.options.level));
            for (int n = 0; n < StepsPerSequence(context.options.level); ++n) {
                const Step step = random.Next(driver);
                driver.Apply(step);
                // A fault armed for a call the step did not make, or for a step on an instance
                // that is gone, is not counted as a failure point.
                if (step.fault && driver.faultFired()) ++context.report.totals().failurePoints;
            }
            driver.Finish();
        } catch (const std::exception& error) {
            context.report.Finding(where, std::string("the run could not go on: ") + error.what());
        }
    }
    if (sequences == 0) {
        context.report.log() << "  none: no time given\n";
        return;
    }
    // With seed 7 and three sequences this names seeds 7 to 9.
    context.report.log() << "  " << sequences << " sequences of "
                         << StepsPerSequence(context.options.level) << " steps, seeds "
                         << context.options.seed << " to "
                         << context.options.seed + static_cast<uint64_t>(sequences) - 1 << "\n";
}

}  // namespace afterglaze::validator
