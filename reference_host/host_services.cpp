/*
 * Fills the host's callback tables with static functions that find their host through a
 * thread-local pointer to the active call. An Activation sets that pointer for its lifetime, and a
 * service first enters through it, which counts the call in the ledger and picks up any armed
 * fault before work is done. Worlds, handles and suite counts live in the HostServices object, so
 * what an effect leaves behind can be queried afterwards, and misuse is gathered as problems.
 * Worlds whose disposal was made to fail are held until ReclaimAbandonedWorlds frees them.
 */
#include "reference_host/host_services.h"

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <new>
#include <stdexcept>

#include "pixel_services/transfer_rect.h"
#include "pixel_services/world_ops.h"
#include "reference_host/ansi_callbacks.h"

namespace afterglaze::refhost {
namespace {

// One pointer per thread: a service called from a thread that has no Activation of its own finds
// no host, even while another thread is inside a command.
thread_local const void* tActive = nullptr;

std::string Size(A_long width, A_long height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

}  // namespace

// The effect_ref is the address of the parameter set, so CheckRef can tell a nested command's
// reference from the outer one's as long as the two use different sets.
HostServices::Activation::Activation(HostServices& host, ParameterSet& params)
    : active_{&host, &params, reinterpret_cast<PF_ProgPtr>(&params)},
      previous_(static_cast<const Active*>(tActive)) {
    tActive = &active_;
}

HostServices::Activation::~Activation() {
    // Restoring the previous call lets commands nest. It relies on activations ending in reverse
    // order, on the thread that began them.
    tActive = previous_;
}

HostServices* HostServices::Active() {
    const auto* active = static_cast<const Activation::Active*>(tActive);
    return active ? active->host : nullptr;
}

// The C entry points. Each counts its call and answers an armed fault before doing anything
// else; the ones that take an effect_ref then check that it names the active call.
struct HostServices::Services {
    static const Activation::Active* Current() {
        return static_cast<const Activation::Active*>(tActive);
    }

    // The active host, having counted the call; err receives the fault to report, if any.
    static HostServices* Enter(HostCall call, PF_Err& err) {
        const Activation::Active* active = Current();
        if (active == nullptr) {
            // A null host always comes with a nonzero err, so callers that return on err may use
            // the host afterwards without testing it.
            err = PF_Err_BAD_CALLBACK_PARAM;
            return nullptr;
        }
        // Recorded before any argument is looked at, so calls that are later refused for bad
        // arguments count too and keep the ledger's numbering in step with what the effect did.
        err = active->host->calls_.Record(call);
        return active->host;
    }

    // As Enter, and also refuses an effect_ref that is not the active call's.
    static HostServices* EnterWithRef(HostCall call, PF_ProgPtr ref, PF_Err& err) {
        HostServices* host = Enter(call, err);
        // An armed fault takes precedence: a call that is being failed on purpose does not also
        // log a problem about its effect_ref.
        if (host != nullptr && err == PF_Err_NONE) CheckRef(*host, call, ref, err);
        return host;
    }

    static void CheckRef(HostServices& host, HostCall call, PF_ProgPtr ref, PF_Err& err) {
        if (ref != Current()->ref) {
            host.NoteProblem(call, "called with an effect_ref that is not the current call's");
            err = PF_Err_BAD_CALLBACK_PARAM;
        }
    }

    // A world operation's refusal is something the effect should learn about.
    static PF_Err Checked(HostServices& host, HostCall call, PF_Err err) {
        // Only this code is logged as a problem; any other error passes through to the effect
        // unremarked.
        if (err == PF_Err_BAD_CALLBACK_PARAM) {
            host.NoteProblem(call,
                             "refused: a world it cannot use, or a request it does not "
                             "implement");
        }
        return err;
    }

    static PF_Err AddParam(PF_ProgPtr ref, PF_ParamIndex index, PF_ParamDefPtr def) {
        PF_Err err;
        HostServices* host = EnterWithRef(HostCall::AddParam, ref, err);
        if (err) return err;
        return Checked(*host, HostCall::AddParam, Current()->params->Declare(index, def));
    }

    static A_long Sprintf(A_char* buffer, const A_char* format, ...) {
        PF_Err err;
        // The result is ignored because formatting has no way to report a failure. Without an
        // active call the text is still written, just not counted.
        Enter(HostCall::AnsiSprintf, err);
        std::va_list args;
        va_start(args, format);
        const A_long written = BoundedVsprintf(buffer, format, args);
        va_end(args);
        return written;
    }

    static double Sqrt(double x) {
        PF_Err err;
        Enter(HostCall::AnsiSqrt, err);
        return std::sqrt(x);
    }

    static PF_Handle NewHandle(A_u_longlong size) {
        PF_Err err;
        HostServices* host = Enter(HostCall::NewHandle, err);
        // err is also set when no call is active, so host is not touched in that case.
        return err ? nullptr : host->handles_.New(size);
    }

    static void* LockHandle(PF_Handle handle) {
        PF_Err err;
        HostServices* host = Enter(HostCall::LockHandle, err);
        if (err) return nullptr;
        void* block = host->handles_.Lock(handle);
        if (block == nullptr) host->NoteProblem(HostCall::LockHandle, "unknown handle");
        return block;
    }

    static void UnlockHandle(PF_Handle handle) {
        PF_Err err;
        HostServices* host = Enter(HostCall::UnlockHandle, err);
        // Tests the host instead of err, since this service returns nothing and cannot be failed;
        // only a missing active call stops it.
        if (host == nullptr) return;
        if (!host->handles_.Holds(handle))
            host->NoteProblem(HostCall::UnlockHandle, "unknown handle");
        // Passed on even for an unknown handle, because the table keeps its own count of such
        // calls.
        host->handles_.Unlock(handle);
    }

    static void DisposeHandle(PF_Handle handle) {
        PF_Err err;
        HostServices* host = Enter(HostCall::DisposeHandle, err);
        if (host == nullptr) return;
        if (!host->handles_.Holds(handle)) {
            host->NoteProblem(HostCall::DisposeHandle, "unknown or already disposed handle");
        }
        host->handles_.Dispose(handle);
    }

    static PF_Err NewWorld(PF_ProgPtr ref, A_long width, A_long height, PF_NewWorldFlags flags,
                           PF_EffectWorld* world) {
        PF_Err err;
        HostServices* host = EnterWithRef(HostCall::NewWorld, ref, err);
        if (err) return err;
        // A width or height of 0 is accepted, and so is exactly kMaxWorldDimension; -1 or one more
        // than the maximum is refused.
        if (world == nullptr || width < 0 || height < 0 || width > pixels::kMaxWorldDimension ||
            height > pixels::kMaxWorldDimension) {
            host->NoteProblem(HostCall::NewWorld,
                              "no world record, or size " + Size(width, height) + " out of range");
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        const pixels::PixelDepth depth = (flags & PF_NewWorldFlag_DEEP_PIXELS)
                                             ? pixels::PixelDepth::Bits16
                                             : pixels::PixelDepth::Bits8;
        std::unique_ptr<pixels::PixelStore> store;
        try {
            store =
                std::make_unique<pixels::PixelStore>(width, height, depth, host->settings_.rows);
        } catch (const std::bad_alloc&) {
            // Running out of memory is not the effect's mistake, so it is reported without noting
            // a problem. The caller's record has not been written at this point.
            return PF_Err_OUT_OF_MEMORY;
        }
        *world = store->Describe();
        if (flags & PF_NewWorldFlag_CLEAR_PIXELS) {
            pixels::FillWorld(nullptr, nullptr, *world, &host->serviceThreads_);
        }
        // The pixel address is the key, because the effect holds only a copy of the record and the
        // data pointer is what identifies the world when it comes back.
        host->worlds_.emplace(world->data, std::move(store));
        return PF_Err_NONE;
    }

    static PF_Err DisposeWorld(PF_ProgPtr ref, PF_EffectWorld* world) {
        PF_Err err;
        // Enter is used without the reference check, so that a disposal failed by a fault can be
        // noted below before anything else is decided.
        HostServices* host = Enter(HostCall::DisposeWorld, err);
        if (host == nullptr) return err;
        if (err) {
            // The world stays alive, as the effect was told the disposal failed, but it is
            // remembered as one the effect tried to give up. Pixels this host did not make are not
            // remembered.
            if (world != nullptr && host->HoldsWorld(world->data)) {
                host->abandonedWorlds_.insert(world->data);
            }
            return err;
        }
        CheckRef(*host, HostCall::DisposeWorld, ref, err);
        if (err) return err;
        const auto found = world ? host->worlds_.find(world->data) : host->worlds_.end();
        if (found == host->worlds_.end()) {
            host->NoteProblem(HostCall::DisposeWorld, "a world new_world did not make");
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        // The guards have to be examined before the erase, which destroys the store holding them.
        // Damage is only noted: the disposal still goes ahead and succeeds.
        if (!found->second->GuardsIntact()) {
            host->NoteProblem(HostCall::DisposeWorld,
                              "world " + Size(found->second->width(), found->second->height()) +
                                  " was written outside its pixels");
        }
        host->worlds_.erase(found);
        // An earlier disposal of this world may have been failed and the effect tried again. If
        // the address stayed in the set, a later world allocated at the same place could be
        // reclaimed while in use.
        host->abandonedWorlds_.erase(world->data);
        world->data = nullptr;
        return PF_Err_NONE;
    }

    static PF_Err Copy(PF_ProgPtr ref, PF_EffectWorld* src, PF_EffectWorld* dst, PF_Rect* src_r,
                       PF_Rect* dst_r) {
        PF_Err err;
        HostServices* host = EnterWithRef(HostCall::Copy, ref, err);
        if (err) return err;
        // Null worlds are caught here because the pixel operation takes references; the rectangles
        // are handed on as they are.
        if (src == nullptr || dst == nullptr)
            return Checked(*host, HostCall::Copy, PF_Err_BAD_CALLBACK_PARAM);
        return Checked(*host, HostCall::Copy,
                       pixels::CopyWorld(*src, *dst, src_r, dst_r, &host->serviceThreads_));
    }

    static PF_Err Fill(PF_ProgPtr ref, const PF_Pixel* color, const PF_Rect* rect,
                       PF_EffectWorld* world) {
        PF_Err err;
        HostServices* host = EnterWithRef(HostCall::Fill, ref, err);
        if (err) return err;
        if (world == nullptr) return Checked(*host, HostCall::Fill, PF_Err_BAD_CALLBACK_PARAM);
        return Checked(*host, HostCall::Fill,
                       pixels::FillWorld(color, rect, *world, &host->serviceThreads_));
    }

    static PF_Err Blend(PF_ProgPtr ref, const PF_EffectWorld* src1, const PF_EffectWorld* src2,
                        PF_Fixed ratio, PF_EffectWorld* dst) {
        PF_Err err;
        HostServices* host = EnterWithRef(HostCall::Blend, ref, err);
        if (err) return err;
        if (src1 == nullptr || src2 == nullptr || dst == nullptr) {
            return Checked(*host, HostCall::Blend, PF_Err_BAD_CALLBACK_PARAM);
        }
        return Checked(*host, HostCall::Blend,
                       pixels::BlendWorlds(*src1, *src2, ratio, *dst, &host->serviceThreads_));
    }

    static PF_Err Transfer(PF_ProgPtr ref, PF_Quality /*quality*/, PF_ModeFlags m_flags,
                           PF_Field /*field*/, const PF_Rect* src_rec,
                           const PF_EffectWorld* src_world, const PF_CompositeMode* comp_mode,
                           const PF_MaskWorld* mask_world0, A_long dest_x, A_long dest_y,
                           PF_EffectWorld* dst_world) {
        PF_Err err;
        HostServices* host = EnterWithRef(HostCall::TransferRect, ref, err);
        if (err) return err;
        if (src_world == nullptr || comp_mode == nullptr || dst_world == nullptr) {
            return Checked(*host, HostCall::TransferRect, PF_Err_BAD_CALLBACK_PARAM);
        }
        // Quality and field are accepted to match the callback's signature but have no influence
        // on the result.
        return Checked(*host, HostCall::TransferRect,
                       pixels::TransferRect(m_flags, src_rec, *src_world, *comp_mode, mask_world0,
                                            dest_x, dest_y, *dst_world, &host->serviceThreads_));
    }

    static SPErr AcquireSuite(const char* name, A_long version, const void** suite) {
        PF_Err err;
        HostServices* host = Enter(HostCall::AcquireSuite, err);
        // Cleared before any return, so a failed or unserved request never leaves an old pointer
        // in the caller's variable.
        if (suite != nullptr) *suite = nullptr;
        if (err) return err;
        if (name == nullptr || suite == nullptr || std::strcmp(name, kPFParamUtilsSuite) != 0 ||
            version != kPFParamUtilsSuiteVersion1) {
            // No problem is noted: asking for a suite the host lacks is a legitimate question with
            // an ordinary answer.
            return kSuiteNotServed;
        }
        *suite = &host->paramUtils_;
        // Every acquisition gets the same table, so only this count tells whether releases
        // balance.
        ++host->acquiredSuites_[{name, version}];
        return kSPNoError;
    }

    static SPErr ReleaseSuite(const char* name, A_long version) {
        PF_Err err;
        HostServices* host = Enter(HostCall::ReleaseSuite, err);
        if (host == nullptr) return kSuiteNotServed;
        const auto found =
            name ? host->acquiredSuites_.find({name, version}) : host->acquiredSuites_.end();
        // A balanced entry stays in the map at 0, hence the second test. Acquire once and release
        // twice: the count goes 1, 0, and the second release is noted without reaching -1.
        if (found == host->acquiredSuites_.end() || found->second == 0) {
            host->NoteProblem(HostCall::ReleaseSuite, "released a suite it had not acquired");
            return kSuiteNotServed;
        }
        --found->second;
        return kSPNoError;
    }

    static PF_Err UpdateParamUI(PF_ProgPtr ref, PF_ParamIndex index, const PF_ParamDef* def) {
        PF_Err err;
        HostServices* host = EnterWithRef(HostCall::UpdateParamUI, ref, err);
        if (err) return err;
        return Checked(*host, HostCall::UpdateParamUI, Current()->params->UpdateUI(index, def));
    }
};

// The tables belong to this object and point at static functions; which host serves a call depends
// on the active call, not on whose table it was made through.
HostServices::HostServices(HostSettings settings)
    : settings_(settings), serviceThreads_(settings.serviceThreads) {
    // Each service at the host's slot of its table; the slots this host does not serve stay
    // null.
    utils_ = {};
    inter_ = {};
    basicSuite_ = {};
    paramUtils_ = {};
    utils_.blend = Services::Blend;
    utils_.copy = Services::Copy;
    utils_.fill = Services::Fill;
    utils_.new_world = Services::NewWorld;
    utils_.dispose_world = Services::DisposeWorld;
    utils_.transfer_rect = Services::Transfer;
    utils_.host_new_handle = Services::NewHandle;
    utils_.host_lock_handle = Services::LockHandle;
    utils_.host_unlock_handle = Services::UnlockHandle;
    utils_.host_dispose_handle = Services::DisposeHandle;
    utils_.ansi.sqrt = Services::Sqrt;
    utils_.ansi.sprintf = Services::Sprintf;
    inter_.add_param = Services::AddParam;
    basicSuite_.AcquireSuite = Services::AcquireSuite;
    basicSuite_.ReleaseSuite = Services::ReleaseSuite;
    paramUtils_.PF_UpdateParamUI = Services::UpdateParamUI;
}

HostServices::~HostServices() = default;

// Includes worlds whose disposal was failed, until they are reclaimed.
std::set<const void*> HostServices::LiveWorldPixels() const {
    std::set<const void*> pixels;
    for (const auto& [data, store] : worlds_) pixels.insert(data);
    return pixels;
}

std::optional<PF_EffectWorld> HostServices::WorldRecord(const void* pixels) const {
    const auto found = worlds_.find(pixels);
    if (found == worlds_.end()) return std::nullopt;
    // Built afresh from the store, so changes the effect made to its own copy of the record do not
    // show.
    return found->second->Describe();
}

// Meant for after the effect has finished with these worlds, as their pixels are freed here. The
// guards get the same check as in an ordinary disposal.
void HostServices::ReclaimAbandonedWorlds() {
    for (const void* pixels : abandonedWorlds_) {
        const auto found = worlds_.find(pixels);
        if (found == worlds_.end()) continue;
        if (!found->second->GuardsIntact()) {
            NoteProblem(HostCall::DisposeWorld,
                        "world " + Size(found->second->width(), found->second->height()) +
                            " was written outside its pixels");
        }
        worlds_.erase(found);
    }
    // Emptied only after the loop, which is still walking the set while it erases from worlds_.
    abandonedWorlds_.clear();
}

// Covers live worlds only; damage to one already disposed of was noted at its disposal.
bool HostServices::WorldGuardsIntact() const {
    for (const auto& [data, store] : worlds_) {
        if (!store->GuardsIntact()) return false;
    }
    return true;
}

int HostServices::OutstandingSuites() const {
    int outstanding = 0;
    // A suite acquired three times and released once adds 2; balanced entries add 0.
    for (const auto& [key, count] : acquiredSuites_) outstanding += count;
    return outstanding;
}

void HostServices::NoteProblem(HostCall call, std::string what) {
    // The service's name leads the text, as in "utils->new_world: no world record, or size -1 x 10
    // out of range".
    problems_.push_back({call, std::string(HostCallName(call)) + ": " + what});
}

}  // namespace afterglaze::refhost
