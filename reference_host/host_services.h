// The services the host offers an effect, for real, over in-memory images: the tables a
// PF_InData points to (utils, inter, the basic suite), with every call counted and any chosen
// call made to fail.
//
// Most services take no effect_ref, so they reach the host through the call that is active on
// the calling thread: the host activates itself, with the parameters the call concerns, for
// the length of each call into the effect. A service called with no active host does nothing
// and reports failure where it can. Like a host with one effect call at a time, it is driven
// from one thread; the pixel services may share their rows out to threads of the host's own.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "hostapi/pf_effect_api.h"
#include "pixel_services/pixel_store.h"
#include "pixel_services/service_threads.h"
#include "reference_host/call_ledger.h"
#include "reference_host/handle_table.h"
#include "reference_host/parameter_set.h"

namespace afterglaze::refhost {

struct HostSettings {
    pixels::RowLayout rows = pixels::RowLayout::Padded;  // of the worlds new_world makes
    // Threads that run copy, fill, blend and transfer_rect, the calling thread among them
    // (pixel_services/service_threads.h); the results are the same whatever the number.
    int serviceThreads = 1;
};

// Something the effect did that a careful host notices: a handle or world it never had, a
// world written outside its pixels, a call refused as unusable.
struct HostProblem {
    HostCall call;
    std::string what;
};

// AcquireSuite's answer for a suite this host does not serve.
inline constexpr SPErr kSuiteNotServed = 0x53214664;

class HostServices {
  public:
    explicit HostServices(HostSettings settings = {});
    ~HostServices();
    HostServices(const HostServices&) = delete;
    HostServices& operator=(const HostServices&) = delete;

    // Makes this host the one the services reach on this thread, with params as the
    // parameters that add_param and PF_UpdateParamUI act on, until the activation ends.
    class Activation {
      public:
        ~Activation();
        Activation(const Activation&) = delete;
        Activation& operator=(const Activation&) = delete;
        // The effect_ref to pass to the effect during this activation.
        PF_ProgPtr effectRef() const { return active_.ref; }

      private:
        friend class HostServices;
        Activation(HostServices& host, ParameterSet& params);
        struct Active {
            HostServices* host;
            ParameterSet* params;
            PF_ProgPtr ref;
        } active_;
        const Active* previous_;
    };
    [[nodiscard]] Activation Activate(ParameterSet& params) { return Activation(*this, params); }

    // The host active on this thread, or null.
    static HostServices* Active();

    // The tables to put into PF_InData.
    PF_UtilCallbacks* utils() { return &utils_; }
    PF_InteractCallbacks inter() const { return inter_; }
    const SPBasicSuite* basicSuite() const { return &basicSuite_; }

    CallLedger& calls() { return calls_; }
    const CallLedger& calls() const { return calls_; }
    const HandleTable& handles() const { return handles_; }
    // Worlds made by new_world and not yet disposed.
    std::size_t LiveWorlds() const { return worlds_.size(); }
    // Whether pixels are those of a live world.
    bool HoldsWorld(const void* pixels) const { return worlds_.count(pixels) != 0; }
    // The first pixel of every live world, which names it.
    std::set<const void*> LiveWorldPixels() const;
    // The record new_world filled in for the live world at pixels, or nothing.
    std::optional<PF_EffectWorld> WorldRecord(const void* pixels) const;
    // Live worlds whose dispose_world an armed fault refused: the effect was told it could not
    // give them back, so they are not its leak.
    std::size_t AbandonedWorlds() const { return abandonedWorlds_.size(); }
    bool IsAbandoned(const void* pixels) const { return abandonedWorlds_.count(pixels) != 0; }
    // Takes those worlds back, as a host does when it unloads an effect.
    void ReclaimAbandonedWorlds();
    // Whether every live world's guard bytes are as the host left them.
    bool WorldGuardsIntact() const;
    // Suites acquired and not yet released.
    int OutstandingSuites() const;
    const std::vector<HostProblem>& problems() const { return problems_; }

    void NoteProblem(HostCall call, std::string what);

  private:
    struct Services;  // the C entry points the tables hold
    friend struct Services;

    HostSettings settings_;
    pixels::ServiceThreads serviceThreads_;
    CallLedger calls_;
    HandleTable handles_;
    // Keyed by the world's first pixel, as the effect's world record names it.
    std::unordered_map<const void*, std::unique_ptr<pixels::PixelStore>> worlds_;
    std::set<const void*> abandonedWorlds_;
    std::map<std::pair<std::string, A_long>, int> acquiredSuites_;
    std::vector<HostProblem> problems_;

    PF_UtilCallbacks utils_;
    PF_InteractCallbacks inter_;
    SPBasicSuite basicSuite_;
    PF_ParamUtilsSuite1 paramUtils_;
};

}  // namespace afterglaze::refhost
