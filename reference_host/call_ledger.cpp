/*
 * Counts host calls by kind and decides which of them must answer with an error. Fail turns a
 * relative position into an absolute count, Record advances the count and compares armed faults
 * with it, and a fired fault marked everyLaterCall leaves a standing code that answers later calls
 * until ClearFaults. The journal keeps the same answers in call order, and TakeCalls hands it out
 * in slices.
 */
#include "reference_host/call_ledger.h"

#include <numeric>
#include <stdexcept>

namespace afterglaze::refhost {
namespace {

std::string Failing(HostCall call, PF_Err code) {
    const bool returnsNull = call == HostCall::NewHandle || call == HostCall::LockHandle;
    return returnsNull ? " returning null" : " failing with " + std::to_string(code);
}

}  // namespace

std::string Describe(const CallFault& fault) {
    return std::string(HostCallName(fault.call)) + " #" + std::to_string(fault.nth) +
           Failing(fault.call, fault.code) +
           (fault.everyLaterCall ? ", and every call after it" : "");
}

std::string Describe(const CallRecord& record) {
    return std::string(HostCallName(record.call)) + " #" + std::to_string(record.nth);
}

PF_Err CallLedger::Record(HostCall call) {
    const int count = ++counts_[Index(call)];
    // A kind that cannot fail is counted but goes no further, so even a standing failure does not
    // touch it and it never enters the journal.
    if (!CanFail(call)) return PF_Err_NONE;
    PF_Err code = failingEveryCall_ ? everyCallCode_ : PF_Err_NONE;
    for (Armed& armed : faults_) {
        if (armed.fired || armed.fault.call != call || armed.atCount != count) continue;
        armed.fired = true;
        ++faultsFired_;
        // A standing code wins over the fault's own. Of several faults due at the same count the
        // first armed gives the code, yet all of them are marked fired and counted.
        if (code == PF_Err_NONE) code = armed.fault.code;
        if (armed.fault.everyLaterCall && !failingEveryCall_) {
            failingEveryCall_ = true;
            everyCallCode_ = armed.fault.code;
        }
    }
    if (journaling_) journal_.push_back({call, count, code != PF_Err_NONE, code});
    return code;
}

int CallLedger::TotalCount() const {
    return std::accumulate(counts_.begin(), counts_.end(), 0);
}

void CallLedger::ResetCounts() {
    counts_.fill(0);
    ClearFaults();
    faultsFired_ = 0;
    journaling_ = false;
    journal_.clear();
    taken_ = 0;
}

void CallLedger::Fail(const CallFault& fault) {
    if (!CanFail(fault.call)) {
        throw std::invalid_argument(std::string(HostCallName(fault.call)) + " has no way to fail");
    }
    if (fault.nth < 1) throw std::invalid_argument("the call to fail is counted from 1");
    if (fault.code == PF_Err_NONE)
        throw std::invalid_argument("an injected failure needs a nonzero code");
    // After 4 copies, a fault with nth 2 is stored at count 6 and fires on the sixth copy.
    faults_.push_back({fault, Count(fault.call) + fault.nth, false});
}

void CallLedger::ClearFaults() {
    faults_.clear();
    failingEveryCall_ = false;
    everyCallCode_ = PF_Err_NONE;
}

std::vector<CallRecord> CallLedger::TakeCalls() {
    std::vector<CallRecord> calls(journal_.begin() + static_cast<std::ptrdiff_t>(taken_),
                                  journal_.end());
    taken_ = journal_.size();
    return calls;
}

}  // namespace afterglaze::refhost
