// A small host for tests of the effect linked in directly: it records every host call with its
// arguments, implements handles, worlds, copy, fill and blend over memory, and can make any
// one call fail. Callbacks carry no user pointer, so one FakeHost is active at a time.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hostapi/pf_effect_api.h"

namespace afterglaze::testing {

struct HostCall {
    std::string op;
    std::vector<int64_t> args;  // pointers as integers, then plain values
    bool operator==(const HostCall&) const = default;
};

inline int64_t Arg(const void* pointer) {
    return reinterpret_cast<intptr_t>(pointer);
}

// A world with memory of its own; rowbytes exceed the pixel row so that strides are exercised.
struct OwnedWorld {
    PF_EffectWorld world{};
    std::vector<uint8_t> memory;
    void Allocate(A_long width, A_long height, bool deep, int padding = 12, uint8_t marker = 0xCD);
};

// The pixel bytes of a world, row after row, without the padding.
std::vector<uint8_t> PixelBytes(const PF_EffectWorld& world);

class FakeHost {
  public:
    FakeHost();
    ~FakeHost();
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

    // The records a host passes with every command.
    PF_InData in{};
    PF_OutData out{};

    // The parameter array: the input layer, Transfer, Accumulation, Clear To.
    std::array<PF_ParamDef, 4> paramDefs{};
    std::array<PF_ParamDef*, 4> params{};
    OwnedWorld input;
    OwnedWorld output;
    void SetFrames(A_long width, A_long height, bool deep);
    void SetTransfer(A_long value) { paramDefs[1].u.pd.value = value; }
    void SetAccumulation(PF_Fixed value) { paramDefs[2].u.fd.value = value; }
    void SetClearTo(A_long value) { paramDefs[3].u.pd.value = value; }

    PF_Err Send(PF_Cmd cmd, void* extra = nullptr);
    // One render at the given time; the host passes the instance's handle in both records.
    PF_Err Render(A_long time);

    // Every call the effect made, in order.
    std::vector<HostCall> calls;
    std::vector<std::string> Ops() const;
    void ClearCalls() { calls.clear(); }
    size_t CountOf(const std::string& op) const;

    // Makes the call that will stand at this index of `calls` fail with code (a null handle for
    // host_new_handle); with andLater, every call after it fails too.
    void FailCall(size_t index, PF_Err code, bool andLater = false);
    void FailNothing() { failAt_.reset(); }
    // Whether a failure of this call reaches the effect at all (void callbacks cannot fail).
    static bool CanFail(const std::string& op);
    // Runs at every call, after it is recorded: a test may throw from here.
    std::function<void(const std::string& op)> onCall;

    // What the effect declared and changed.
    std::vector<PF_ParamDef> addedParams;
    std::vector<std::pair<PF_ParamIndex, PF_ParamDef>> updatedParamUi;
    std::vector<std::string> acquiredSuites, releasedSuites;
    bool offerParamUtils = true;

    size_t LiveHandles() const { return handles_.size(); }
    size_t LiveWorlds() const { return liveWorlds_; }
    static FakeHost& Current();

    // Hooks for the callbacks.
    PF_Err Record(const std::string& op, std::vector<int64_t> args);
    PF_Handle NewHandle(A_u_longlong size);
    void DisposeHandle(PF_Handle handle);
    PF_Err NewWorld(A_long width, A_long height, PF_NewWorldFlags flags, PF_EffectWorld* world);
    PF_Err DisposeWorld(PF_EffectWorld* world);

  private:
    struct HandleBlock {
        std::unique_ptr<uint8_t[]> bytes;
        void* master;
    };
    PF_UtilCallbacks utils_{};
    SPBasicSuite basic_{};
    std::map<PF_Handle, std::unique_ptr<HandleBlock>> handles_;
    std::map<const void*, std::unique_ptr<uint8_t[]>> worlds_;
    size_t liveWorlds_ = 0;
    std::optional<size_t> failAt_;
    PF_Err failCode_ = 0;
    bool failLater_ = false;
};

}  // namespace afterglaze::testing
