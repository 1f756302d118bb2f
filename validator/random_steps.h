// Random sequences of steps: commands in random order, parameter values from their valid
// ranges, and host failures, each step chosen to suit the instances the driver has now.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "validator/effect_driver.h"
#include "validator/step.h"

namespace afterglaze::validator {

// Where the choices come from: a seeded generator, or a fuzzer's bytes.
class Choices {
  public:
    virtual ~Choices() = default;
    // A number from 0 to bound - 1.
    virtual uint32_t Below(uint32_t bound) = 0;
};

// The same seed gives the same choices on every platform.
class SeededChoices : public Choices {
  public:
    explicit SeededChoices(uint64_t seed) : state_(seed) {}
    uint32_t Below(uint32_t bound) override;

  private:
    uint64_t state_;
};

struct RandomStepOptions {
    bool hostFailures = true;
    int maxInstances = 3;
    A_long maxSide = 64;  // of the frames
};

class RandomSteps {
  public:
    RandomSteps(Choices& choices, RandomStepOptions options)
        : choices_(choices), options_(options) {}

    Step Next(const EffectDriver& driver);

  private:
    bool Chance(uint32_t percent) { return choices_.Below(100) < percent; }
    A_long Pick(std::initializer_list<A_long> values);
    int LiveInstance(const EffectDriver& driver);
    FrameSpec NextFrame(int instance);
    refhost::CallFault Fault();
    // An item of the popup, separators aside, drawn by its position among all its items.
    std::string PickItem(const std::vector<std::string>& items);

    Choices& choices_;
    RandomStepOptions options_;
    std::map<int, FrameSpec> lastFrames_;
    // The popups' items as the module declares them; read at the first step.
    std::vector<std::string> transferItems_;
    std::vector<std::string> clearToItems_;
};

}  // namespace afterglaze::validator
