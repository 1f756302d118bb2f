/*
 * Replaces the host's utility callbacks with wrappers that journal each call and either refuse it
 * or pass it on. Calls made through other tables are caught up from the host's ledger by
 * SyncLedger, which runs before a wrapped call is numbered, so both kinds share one journal. Arm
 * fixes the number of the call that must fail, Enter and SyncLedger recognise it, and Refused
 * widens it into a cascade if the fault asks for that. The destructor puts the original table
 * back.
 */
#include "validator/fault_injector.h"

#include <stdexcept>

namespace afterglaze::validator {
namespace {

using refhost::HostCall;

// The wrappers are plain function pointers without a context argument and find the injector here,
// so wrapped calls must come from the thread that constructed it.
thread_local FaultInjector* tInjector = nullptr;

// A command makes far fewer calls of a ledger kind than this; the cascade is re-armed after
// every command.
constexpr int kLedgerCascadeDepth = 32;

bool ReturnsNull(HostCall call) {
    return call == HostCall::NewHandle || call == HostCall::LockHandle;
}

std::string Failing(HostCall call, PF_Err code) {
    return ReturnsNull(call) ? " returning null" : " failing with " + std::to_string(code);
}

}  // namespace

std::string Describe(const InjectedFault& fault) {
    return std::string(refhost::HostCallName(fault.call)) + " #" + std::to_string(fault.nth) +
           Failing(fault.call, fault.code) +
           (fault.everyLaterCall ? ", and every call after it" : "");
}

std::string Describe(const CallRecord& record) {
    return std::string(refhost::HostCallName(record.call)) + " #" + std::to_string(record.nth);
}

// Each wrapped call asks the injector first and, if it may go ahead, calls the host's own.
struct FaultInjector::Wrapped {
    static FaultInjector& Self() { return *tInjector; }

    static PF_Handle NewHandle(A_u_longlong size) {
        if (Self().Enter(HostCall::NewHandle)) return nullptr;
        return Self().original_.host_new_handle(size);
    }

    static void* LockHandle(PF_Handle handle) {
        if (Self().Enter(HostCall::LockHandle)) return nullptr;
        return Self().original_.host_lock_handle(handle);
    }

    static PF_Err NewWorld(PF_ProgPtr ref, A_long width, A_long height, PF_NewWorldFlags flags,
                           PF_EffectWorld* world) {
        FaultInjector& self = Self();
        if (PF_Err err = self.Enter(HostCall::NewWorld)) return err;
        const PF_Err err = self.original_.new_world(ref, width, height, flags, world);
        // Only worlds the host really made are tracked, keyed by the address of their pixels.
        if (err == PF_Err_NONE && world != nullptr) self.liveWorlds_.insert(world->data);
        return err;
    }

    static PF_Err DisposeWorld(PF_ProgPtr ref, PF_EffectWorld* world) {
        FaultInjector& self = Self();
        // Taken before the call, so the key survives whatever disposal does to the world.
        const void* pixels = world ? world->data : nullptr;
        if (PF_Err err = self.Enter(HostCall::DisposeWorld)) {
            // A refused world stays live and is also marked abandoned. Pixels that did not come
            // from new_world are not recorded.
            if (self.IsLiveWorld(pixels)) self.abandonedWorlds_.insert(pixels);
            return err;
        }
        const PF_Err err = self.original_.dispose_world(ref, world);
        if (err == PF_Err_NONE) {
            // A later disposal that succeeds takes the world off both lists.
            self.liveWorlds_.erase(pixels);
            self.abandonedWorlds_.erase(pixels);
        }
        return err;
    }

    static PF_Err Copy(PF_ProgPtr ref, PF_EffectWorld* src, PF_EffectWorld* dst, PF_Rect* src_r,
                       PF_Rect* dst_r) {
        if (PF_Err err = Self().Enter(HostCall::Copy)) return err;
        return Self().original_.copy(ref, src, dst, src_r, dst_r);
    }

    static PF_Err Fill(PF_ProgPtr ref, const PF_Pixel* color, const PF_Rect* rect,
                       PF_EffectWorld* world) {
        if (PF_Err err = Self().Enter(HostCall::Fill)) return err;
        return Self().original_.fill(ref, color, rect, world);
    }

    static PF_Err Blend(PF_ProgPtr ref, const PF_EffectWorld* src1, const PF_EffectWorld* src2,
                        PF_Fixed ratio, PF_EffectWorld* dst) {
        if (PF_Err err = Self().Enter(HostCall::Blend)) return err;
        return Self().original_.blend(ref, src1, src2, ratio, dst);
    }

    static PF_Err TransferRect(PF_ProgPtr ref, PF_Quality quality, PF_ModeFlags m_flags,
                               PF_Field field, const PF_Rect* src_rec,
                               const PF_EffectWorld* src_world, const PF_CompositeMode* comp_mode,
                               const PF_MaskWorld* mask_world0, A_long dest_x, A_long dest_y,
                               PF_EffectWorld* dst_world) {
        if (PF_Err err = Self().Enter(HostCall::TransferRect)) return err;
        return Self().original_.transfer_rect(ref, quality, m_flags, field, src_rec, src_world,
                                              comp_mode, mask_world0, dest_x, dest_y, dst_world);
    }
};

// original_ is a copy of the table taken before its entries are replaced. The wrappers call
// through it; going through the host's table would lead them back to themselves.
FaultInjector::FaultInjector(refhost::HostServices& host) : host_(host), original_(*host.utils()) {
    if (tInjector != nullptr) throw std::logic_error("a fault injector is already in place");
    tInjector = this;
    for (HostCall call : kLedgerCalls) {
        // The ledger may already hold calls, so its count at the start is kept and subtracted
        // later, which numbers the first call seen here 1.
        ledgerBase_[static_cast<std::size_t>(call)] = host_.calls().Count(call);
    }
    PF_UtilCallbacks& utils = *host.utils();
    utils.host_new_handle = Wrapped::NewHandle;
    utils.host_lock_handle = Wrapped::LockHandle;
    utils.new_world = Wrapped::NewWorld;
    utils.dispose_world = Wrapped::DisposeWorld;
    utils.copy = Wrapped::Copy;
    utils.fill = Wrapped::Fill;
    utils.blend = Wrapped::Blend;
    utils.transfer_rect = Wrapped::TransferRect;
}

FaultInjector::~FaultInjector() {
    host_.calls().ClearFaults();
    *host_.utils() = original_;
    tInjector = nullptr;
}

void FaultInjector::Arm(const InjectedFault& fault) {
    if (!refhost::CanFail(fault.call) || fault.nth < 1 || fault.code == PF_Err_NONE) {
        throw std::invalid_argument("no such fault: " + Describe(fault));
    }
    // Calls already made must be counted before the target is set, or they would use up the new
    // fault's number. With 2 add_param calls made and nth 1, targetNth_ becomes 3.
    SyncLedger();
    Disarm();
    fault_ = fault;
    targetNth_ = Count(fault.call) + fault.nth;
    fired_ = false;
    for (HostCall call : kLedgerCalls) {
        // Only ledger kinds are armed in the host; Enter refuses the wrapped kinds itself.
        if (call == fault.call) ArmLedger(call, targetNth_, fault.code);
    }
}

void FaultInjector::Disarm() {
    // Comes first, while ledgerArmed_ still tells which of the pending calls were refused. fired_
    // is left as it is, so it can still be asked after disarming.
    SyncLedger();
    fault_.reset();
    cascading_ = false;
    ledgerArmed_.clear();
    host_.calls().ClearFaults();
}

void FaultInjector::ReclaimAbandonedWorlds() {
    refhost::ParameterSet params;
    auto active = host_.Activate(params);
    for (const void* pixels : abandonedWorlds_) {
        PF_EffectWorld world{};
        world.data = static_cast<PF_PixelPtr>(const_cast<void*>(pixels));
        // Goes through the original callback, so this disposal is neither journaled nor refused.
        original_.dispose_world(active.effectRef(), &world);
        liveWorlds_.erase(pixels);
    }
    abandonedWorlds_.clear();
}

std::vector<CallRecord> FaultInjector::TakeCalls() {
    // Brings in ledger calls made after the last utility call, which would otherwise show up in
    // the next command's list.
    SyncLedger();
    std::vector<CallRecord> calls(journal_.begin() + static_cast<std::ptrdiff_t>(taken_),
                                  journal_.end());
    taken_ = journal_.size();
    if (cascading_) StartCascade();  // re-arms the ledger for the next command
    return calls;
}

PF_Err FaultInjector::Enter(HostCall call) {
    // Places earlier ledger calls ahead of this one. It may also start a cascade, which then
    // refuses this very call.
    SyncLedger();
    const int nth = ++Count(call);
    PF_Err code = PF_Err_NONE;
    // In a cascade the kind and number no longer matter.
    if (cascading_) {
        code = fault_->code;
    } else if (fault_ && fault_->call == call && nth == targetNth_) {
        code = fault_->code;
        Refused(call, nth);
    }
    journal_.push_back({call, nth, code != PF_Err_NONE, code});
    return code;
}

void FaultInjector::SyncLedger() {
    for (HostCall call : kLedgerCalls) {
        // The calls of this kind since the injector started. Those beyond Count are new, and each
        // is journaled once.
        const int made = host_.calls().Count(call) - ledgerBase_[static_cast<std::size_t>(call)];
        while (Count(call) < made) {
            const int nth = ++Count(call);
            const auto armed = ledgerArmed_.find({call, nth});
            const bool refused = armed != ledgerArmed_.end();
            journal_.push_back({call, nth, refused, refused ? armed->second : PF_Err_NONE});
            if (refused && !cascading_) Refused(call, nth);
        }
    }
}

void FaultInjector::Refused(HostCall call, int nth) {
    // Only the armed call itself sets fired_ and may start the cascade.
    if (!fault_ || fault_->call != call || nth != targetNth_) return;
    fired_ = true;
    if (fault_->everyLaterCall) StartCascade();
}

void FaultInjector::StartCascade() {
    cascading_ = true;
    // Old faults are dropped and set again from the current counts, so the window moves ahead each
    // time. With 5 calls of a kind counted, numbers 6 to 37 are armed.
    host_.calls().ClearFaults();
    ledgerArmed_.clear();
    for (HostCall call : kLedgerCalls) {
        for (int ahead = 1; ahead <= kLedgerCascadeDepth; ++ahead) {
            ArmLedger(call, Count(call) + ahead, fault_->code);
        }
    }
}

void FaultInjector::ArmLedger(HostCall call, int nth, PF_Err code) {
    // nth counts from the injector's start, while the host is given the distance from now: number
    // 7 with 4 counted is passed as 3. The map keeps the full number, which SyncLedger looks up.
    host_.calls().FailCall(call, nth - Count(call), code);
    ledgerArmed_[{call, nth}] = code;
}

}  // namespace afterglaze::validator
