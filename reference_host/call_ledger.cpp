#include "reference_host/call_ledger.h"

#include <numeric>
#include <stdexcept>
#include <string>

namespace afterglaze::refhost {

PF_Err CallLedger::Record(HostCall call) {
    const int count = ++counts_[Index(call)];
    for (Fault& fault : faults_) {
        if (!fault.fired && fault.call == call && fault.atCount == count) {
            fault.fired = true;
            return fault.code;
        }
    }
    return PF_Err_NONE;
}

int CallLedger::TotalCount() const {
    return std::accumulate(counts_.begin(), counts_.end(), 0);
}

void CallLedger::FailCall(HostCall call, int nth, PF_Err code) {
    if (!CanFail(call)) {
        throw std::invalid_argument(std::string(HostCallName(call)) + " has no way to fail");
    }
    if (nth < 1) throw std::invalid_argument("the call to fail is counted from 1");
    if (code == PF_Err_NONE)
        throw std::invalid_argument("an injected failure needs a nonzero code");
    faults_.push_back({call, Count(call) + nth, code, false});
}

int CallLedger::FaultsFired() const {
    int fired = 0;
    for (const Fault& fault : faults_) fired += fault.fired ? 1 : 0;
    return fired;
}

}  // namespace afterglaze::refhost
