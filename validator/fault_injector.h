// Puts the validator between the effect and the reference host: every host call that can fail
// is journaled in the order the effect makes it, and any one of them (or it and every call
// after it) can be made to fail.
//
// The utility callbacks (handles, worlds, copy, fill, blend, transfer) are wrapped in the table
// the host hands to the effect, so their order and arguments are seen exactly. The calls the
// host serves through other tables (add_param, the basic suite, PF_UpdateParamUI) are read from
// the host's call ledger and failed through it; they are placed in the journal before the next
// utility call, which is exact because the effect never mixes the two within one command.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "reference_host/host_services.h"

namespace afterglaze::validator {

// The code the validator injects unless told otherwise: one the effect never makes itself, so
// that an injected failure and the effect's own cannot be told apart by accident.
inline constexpr PF_Err kInjectedError = 0x7E57;

struct InjectedFault {
    refhost::HostCall call = refhost::HostCall::Copy;
    int nth = 1;  // 1: the next call of this kind after the fault is armed
    PF_Err code = kInjectedError;
    bool everyLaterCall = false;  // from this call on, every call that can fail fails
};

// "utils->copy #3 fails with 32343, and every call after it"
std::string Describe(const InjectedFault& fault);

// One call the effect made that could have failed.
struct CallRecord {
    refhost::HostCall call;
    int nth;  // counted per kind since the injector started
    bool refused;
    PF_Err code;  // what a refused call reported; host_new_handle and host_lock_handle gave null
};

// "utils->copy #3"
std::string Describe(const CallRecord& record);

class FaultInjector {
  public:
    // Only one injector at a time: the wrapped calls find it through the calling thread.
    explicit FaultInjector(refhost::HostServices& host);
    ~FaultInjector();
    FaultInjector(const FaultInjector&) = delete;
    FaultInjector& operator=(const FaultInjector&) = delete;

    // One fault at a time; arming replaces the previous one.
    void Arm(const InjectedFault& fault);
    void Disarm();
    // Whether the armed fault's call has been made (and failed).
    bool fired() const { return fired_; }

    // The calls made since the previous TakeCalls, in order.
    std::vector<CallRecord> TakeCalls();
    // Every call made since the injector started.
    const std::vector<CallRecord>& journal() const { return journal_; }

    // Worlds made by new_world and not disposed, as seen through the wrapped calls.
    bool IsLiveWorld(const void* pixels) const { return liveWorlds_.count(pixels) != 0; }
    // Live worlds whose dispose_world was refused: the effect was told it could not give them
    // back, so they do not count as leaked.
    std::size_t AbandonedWorlds() const { return abandonedWorlds_.size(); }
    // The host takes those worlds back, as it does when it unloads an effect.
    void ReclaimAbandonedWorlds();

  private:
    struct Wrapped;  // the C entry points placed in the host's table
    friend struct Wrapped;

    static constexpr std::array<refhost::HostCall, 4> kLedgerCalls = {
        refhost::HostCall::Registration, refhost::HostCall::AddParam,
        refhost::HostCall::AcquireSuite, refhost::HostCall::UpdateParamUI};

    // Journals one wrapped call; returns the code it must report, or 0 to let it through.
    PF_Err Enter(refhost::HostCall call);
    // Journals the ledger's calls made since the last look.
    void SyncLedger();
    void Refused(refhost::HostCall call, int nth);
    void StartCascade();
    void ArmLedger(refhost::HostCall call, int relativeNth, PF_Err code);
    int& Count(refhost::HostCall call) { return counts_[static_cast<std::size_t>(call)]; }

    refhost::HostServices& host_;
    PF_UtilCallbacks original_;
    std::array<int, refhost::kHostCallKinds> counts_{};
    std::array<int, refhost::kHostCallKinds> ledgerBase_{};
    std::optional<InjectedFault> fault_;
    int targetNth_ = 0;  // the fault's call, counted as in CallRecord::nth
    bool fired_ = false;
    bool cascading_ = false;
    // Ledger calls armed to fail: kind and nth (counted as in CallRecord::nth) to code.
    std::map<std::pair<refhost::HostCall, int>, PF_Err> ledgerArmed_;
    std::vector<CallRecord> journal_;
    std::size_t taken_ = 0;
    std::set<const void*> liveWorlds_;
    std::set<const void*> abandonedWorlds_;
};

}  // namespace afterglaze::validator
