// Counts every host call and makes chosen ones fail, so that a test can learn how many calls a
// path makes and then fail each of them in turn.
#pragma once

#include <array>
#include <vector>

#include "hostapi/pf_effect_api.h"
#include "reference_host/host_call.h"

namespace afterglaze::refhost {

class CallLedger {
  public:
    // Counts one call of this kind. Returns the error the call must report, or PF_Err_NONE when
    // no armed fault matches it.
    PF_Err Record(HostCall call);

    int Count(HostCall call) const { return counts_[Index(call)]; }
    int TotalCount() const;
    void ResetCounts() { counts_.fill(0); }

    // Makes the nth call of this kind from now on (1 is the very next) report code instead of
    // doing its work. For host_new_handle and host_lock_handle the failure is a null result.
    // Throws std::invalid_argument for a call that cannot fail, for nth < 1 or for code 0.
    void FailCall(HostCall call, int nth, PF_Err code);
    void ClearFaults() { faults_.clear(); }

    // How many armed faults have been reported so far.
    int FaultsFired() const;

  private:
    struct Fault {
        HostCall call;
        int atCount;  // the value of Count(call) at which the fault fires
        PF_Err code;
        bool fired;
    };

    static std::size_t Index(HostCall call) { return static_cast<std::size_t>(call); }

    std::array<int, kHostCallKinds> counts_{};
    std::vector<Fault> faults_;
};

}  // namespace afterglaze::refhost
