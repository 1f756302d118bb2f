/*
 * Suites are acquired on first use, kept in their slot, and handed back in the destructor under
 * the same name and version.
 */
#include "host/suite_cache.h"

#include "host/pf_error.h"

namespace afterglaze {

SuiteCache::SuiteCache(const SPBasicSuite* basic)
    : basic_(basic), slots_{{{kPFParamUtilsSuite, kPFParamUtilsSuiteVersion1, nullptr}}} {
    if (basic_ == nullptr) throw PFError(PF_Err_BAD_CALLBACK_PARAM);
}

SuiteCache::~SuiteCache() {
    for (const Slot& slot : slots_) {
        if (slot.suite != nullptr) basic_->ReleaseSuite(slot.name, slot.version);
    }
}

const void* SuiteCache::Acquire(SlotIndex index) {
    Slot& slot = slots_[index];
    if (slot.suite == nullptr) {
        const void* suite = nullptr;
        if (basic_->AcquireSuite(slot.name, slot.version, &suite) != kSPNoError ||
            suite == nullptr) {
            throw PFError(PF_Err_BAD_CALLBACK_PARAM);
        }
        // The slot is filled only after success, so a failed acquire is tried again next time and
        // never released.
        slot.suite = suite;
    }
    return slot.suite;
}

}  // namespace afterglaze
