/*
 * Stateless checks: the popup rules compare text, the trail rule compares sizes and depths, and
 * ExpectedAnswer scans the calls in order, stopping at the first refused one that counts.
 */
#include "validator/effect_rules.h"

#include "pixel_services/world_access.h"

namespace afterglaze::validator {

using refhost::HostCall;

bool IsSeparator(std::string_view choice) {
    return choice.substr(0, 2) == "(-";
}

bool IsClassic(std::string_view transfer) {
    constexpr std::string_view kClassic = " - Classic";
    // The name must be longer than the suffix, so " - Classic" alone does not qualify, and the
    // subtraction below cannot wrap around.
    return transfer.size() > kClassic.size() &&
           transfer.substr(transfer.size() - kClassic.size()) == kClassic;
}

bool OffersClearTo(std::string_view transfer) {
    return transfer == "Blend" || transfer == "Blend - Classic";
}

bool TrailStartsAfresh(A_long time, const PF_EffectWorld* accumulation, const PF_EffectWorld& input,
                       const PF_EffectWorld& output) {
    // The null test has to come before the size tests, which read through the pointer.
    return time <= 0 || accumulation == nullptr || accumulation->width != input.width ||
           accumulation->height != input.height ||
           pixels::IsDeep(*accumulation) != pixels::IsDeep(output);
}

std::string ExpectedResult::Describe() const {
    std::string text = std::to_string(code);
    if (cause) text += " from " + refhost::Describe(*cause);
    return text;
}

ExpectedResult ExpectedAnswer(const std::vector<refhost::CallRecord>& calls) {
    for (const refhost::CallRecord& call : calls) {
        if (!call.refused) continue;
        switch (call.call) {
            // The scan goes on past a refused lock: a refused lock followed by a refused copy
            // gives the copy's code.
            case HostCall::LockHandle:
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
