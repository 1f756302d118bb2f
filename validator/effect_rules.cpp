#include "validator/effect_rules.h"

#include "reference_host/world_access.h"

namespace afterglaze::validator {

bool IsSeparator(std::string_view choice) {
    return choice.substr(0, 2) == "(-";
}

bool IsClassic(std::string_view transfer) {
    constexpr std::string_view kClassic = " - Classic";
    return transfer.size() > kClassic.size() &&
           transfer.substr(transfer.size() - kClassic.size()) == kClassic;
}

bool OffersClearTo(std::string_view transfer) {
    return transfer == "Blend" || transfer == "Blend - Classic";
}

bool TrailStartsAfresh(A_long time, const PF_EffectWorld* accumulation, const PF_EffectWorld& input,
                       const PF_EffectWorld& output) {
    return time <= 0 || accumulation == nullptr || accumulation->width != input.width ||
           accumulation->height != input.height ||
           refhost::IsDeep(*accumulation) != refhost::IsDeep(output);
}

}  // namespace afterglaze::validator
