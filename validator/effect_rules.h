// What the validator expects of the effect, stated once and only in what a host can see: the
// parameters by the names the module declares them with, the Transfer choices by the text of
// their popup, the effect's rules for Clear To and for when the trail starts afresh, and how
// it answers a host call that failed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hostapi/pf_effect_api.h"
#include "reference_host/call_ledger.h"

namespace afterglaze::validator {

// The parameters, as the module labels them in add_param.
inline constexpr char kTransfer[] = "Transfer";
inline constexpr char kAccumulation[] = "Accumulation";
inline constexpr char kClearTo[] = "Clear To";

// A popup line that is no choice: "(-" draws a separator.
bool IsSeparator(std::string_view choice);

// The Classic choices, "Blend - Classic" and the like, are computed by the effect itself
// rather than by the host's services: given an output of another size or depth than the
// input, they write nothing.
bool IsClassic(std::string_view transfer);

// Clear To matters, and is enabled, only for "Blend" and "Blend - Classic".
bool OffersClearTo(std::string_view transfer);

// The trail starts afresh (cleared, or the current frame, as Clear To says) at time 0 or
// before, and whenever the accumulation image (null: none) does not fit the frame: another
// size than the input, or another depth than the output. Otherwise the frame is combined
// with it.
bool TrailStartsAfresh(A_long time, const PF_EffectWorld* accumulation, const PF_EffectWorld& input,
                       const PF_EffectWorld& output);

// What a command must answer, given the host calls it made: the first failure the effect was
// told of decides, unchanged and at once.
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
