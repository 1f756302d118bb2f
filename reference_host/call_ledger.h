// Counts every host call, across every table the host hands an effect, and makes chosen ones
// fail: by kind and by their order, alone or with every call after them. A test or the
// validator learns which calls a path makes, in order, and then fails each of them in turn.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "hostapi/pf_effect_api.h"
#include "reference_host/host_call.h"

namespace afterglaze::refhost {

// The nth call of a kind to fail, counted from when the fault is armed (1 is the very next).
// For host_new_handle and host_lock_handle the failure is a null result.
struct CallFault {
    HostCall call = HostCall::Copy;
    int nth = 1;
    PF_Err code = PF_Err_NONE;    // must be set: a fault needs a nonzero code
    bool everyLaterCall = false;  // from this call on, every call that can fail fails too
};

// "utils->copy #3 failing with 32343, and every call after it"
std::string Describe(const CallFault& fault);

// One call that could fail, as the effect made it and as it was answered.
struct CallRecord {
    HostCall call;
    int nth;  // counted per kind, as Count counts
    bool refused;
    PF_Err code;  // what a refused call reported; host_new_handle and host_lock_handle gave null
};

// "utils->copy #3"
std::string Describe(const CallRecord& record);

class CallLedger {
  public:
    // Counts one call of this kind and journals it if it can fail. Returns the error the call
    // must report, or PF_Err_NONE when no armed fault matches it.
    PF_Err Record(HostCall call);

    int Count(HostCall call) const { return counts_[Index(call)]; }
    int TotalCount() const;
    // Counts afresh from zero and forgets the journal. Faults still armed are dropped, since
    // they were placed by the old counts.
    void ResetCounts();

    // Arms a fault. Throws std::invalid_argument for a call that cannot fail, for nth < 1 or
    // for code 0.
    void Fail(const CallFault& fault);
    // The nth call of this kind from now on reports code instead of doing its work.
    void FailCall(HostCall call, int nth, PF_Err code) { Fail({call, nth, code, false}); }
    // Disarms every fault, ends the failing of every later call too.
    void ClearFaults();

    // How many armed faults have been reported since the counts began, disarmed ones included.
    int FaultsFired() const { return faultsFired_; }

    // Keeps a journal of every call that can fail from now until the counts are reset. A long
    // render has no use for one, so it is kept only when asked for.
    void StartJournal() { journaling_ = true; }
    // The calls that could fail since the journal started, in the order they were made.
    const std::vector<CallRecord>& journal() const { return journal_; }
    // The journal's calls since the previous TakeCalls.
    std::vector<CallRecord> TakeCalls();

  private:
    struct Armed {
        CallFault fault;
        int atCount;  // the value of Count(call) at which the fault fires
        bool fired;
    };

    static std::size_t Index(HostCall call) { return static_cast<std::size_t>(call); }

    std::array<int, kHostCallKinds> counts_{};
    std::vector<Armed> faults_;
    int faultsFired_ = 0;
    bool failingEveryCall_ = false;  // an everyLaterCall fault has fired
    PF_Err everyCallCode_ = PF_Err_NONE;
    bool journaling_ = false;
    std::vector<CallRecord> journal_;
    std::size_t taken_ = 0;
};

}  // namespace afterglaze::refhost
