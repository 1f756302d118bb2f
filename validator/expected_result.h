// What a command must answer, given the host calls it made: the first failure the effect was
// told of decides, unchanged and at once.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "reference_host/call_ledger.h"

namespace afterglaze::validator {

struct ExpectedResult {
    PF_Err code = PF_Err_NONE;
    std::optional<refhost::CallRecord> cause;  // the refused call that decides it, if any

    // "0" or "32343 from utils->copy #3"
    std::string Describe() const;
};

// A refused host_lock_handle changes nothing (its result is not used); a null
// host_new_handle makes the effect answer PF_Err_OUT_OF_MEMORY (4) and a refused suite
// PF_Err_BAD_CALLBACK_PARAM (516); any other refused call's code is the answer itself.
ExpectedResult ExpectedAnswer(const std::vector<refhost::CallRecord>& calls);

}  // namespace afterglaze::validator
