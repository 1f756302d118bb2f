// Per-call cache of host suites: each suite is acquired from the basic suite at most once per
// call and released when the cache goes away, on every way out of the call.
#pragma once

#include <array>

#include "host/host_api.h"

namespace afterglaze {

class SuiteCache {
  public:
    // Throws PFError(PF_Err_BAD_CALLBACK_PARAM) when the host passed no basic suite.
    explicit SuiteCache(const SPBasicSuite* basic);
    ~SuiteCache();
    SuiteCache(const SuiteCache&) = delete;
    SuiteCache& operator=(const SuiteCache&) = delete;

    // Throws PFError(PF_Err_BAD_CALLBACK_PARAM) when the host cannot supply the suite.
    const PF_ParamUtilsSuite1& ParamUtilsSuite1() {
        return *static_cast<const PF_ParamUtilsSuite1*>(Acquire(kParamUtils1));
    }

  private:
    struct Slot {
        const char* name;
        A_long version;
        const void* suite;
    };
    enum SlotIndex { kParamUtils1, kSlotCount };

    const void* Acquire(SlotIndex index);

    const SPBasicSuite* basic_;
    std::array<Slot, kSlotCount> slots_;
};

}  // namespace afterglaze
