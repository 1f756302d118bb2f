/*
 * Derives the answer a command owes from its recorded host calls, scanning them in order and
 * stopping at the first refusal that counts.
 */
#include "validator/expected_result.h"

namespace afterglaze::validator {

using refhost::HostCall;

std::string ExpectedResult::Describe() const {
    std::string text = std::to_string(code);
    if (cause) text += " from " + refhost::Describe(*cause);
    return text;
}

ExpectedResult ExpectedAnswer(const std::vector<refhost::CallRecord>& calls) {
    for (const refhost::CallRecord& call : calls) {
        if (!call.refused) continue;
        switch (call.call) {
            case HostCall::LockHandle:
                // Moves on to the next record: a refused lock followed by a refused copy gives the
                // copy's code.
                continue;
            case HostCall::NewHandle:
                return {PF_Err_OUT_OF_MEMORY, call};
            case HostCall::AcquireSuite:
                return {PF_Err_BAD_CALLBACK_PARAM, call};
            default:
                return {call.code, call};
        }
    }
    return {};
}

}  // namespace afterglaze::validator
