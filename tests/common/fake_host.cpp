/*
 * Stands in for the host in tests: free functions with the callback signatures are placed in the
 * PF_InData tables, and each reaches the active FakeHost through gCurrent. Record logs every
 * callback and decides whether it fails, before the callback does its work, so most failed calls
 * leave their targets untouched. Handles and worlds live in maps owned by FakeHost, which lets a
 * test count what the effect has not given back. Send passes the same in and out records to
 * MainEntry each time, and Render also carries the sequence handle from one command to the next.
 */
#include "tests/common/fake_host.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "host/entry_points.h"

namespace afterglaze::testing {
namespace {

// Set by the constructor and cleared by the destructor. Current dereferences it unchecked, so a
// callback may run only while a FakeHost exists.
FakeHost* gCurrent = nullptr;

size_t PixelSize(const PF_EffectWorld& world) {
    return (world.world_flags & PF_WorldFlag_DEEP) ? sizeof(PF_Pixel16) : sizeof(PF_Pixel8);
}

// The product is formed in 64 bits, and rowbytes includes the padding, so rows must be reached
// this way and not by width.
uint8_t* Row(const PF_EffectWorld& world, A_long y) {
    return reinterpret_cast<uint8_t*>(world.data) + int64_t(y) * world.rowbytes;
}

PF_Err Blend(PF_ProgPtr, const PF_EffectWorld* src1, const PF_EffectWorld* src2, PF_Fixed ratio,
             PF_EffectWorld* dst) {
    // Recording comes first so that a call made to fail returns with dst unchanged.
    if (PF_Err err = FakeHost::Current().Record("blend", {Arg(src1), Arg(src2), ratio, Arg(dst)}))
        return err;
    const bool deep = dst->world_flags & PF_WorldFlag_DEEP;
    for (A_long y = 0; y < dst->height; ++y) {
        // Counts channels, four to a pixel, so alpha is mixed like the colours.
        for (A_long i = 0; i < dst->width * 4; ++i) {
            // Ratio 0 yields a and 65536 yields b exactly. Between them the division truncates
            // toward zero: a = 17, b = 0, ratio 56755 gives 17 - 14 = 3. Each channel is read
            // before it is written, so dst may be the same world as src2.
            auto mix = [ratio](int64_t a, int64_t b) { return a + ((b - a) * ratio) / 65536; };
            if (deep) {
                auto* d = reinterpret_cast<uint16_t*>(Row(*dst, y));
                d[i] = uint16_t(mix(reinterpret_cast<uint16_t*>(Row(*src1, y))[i],
                                    reinterpret_cast<uint16_t*>(Row(*src2, y))[i]));
            } else {
                Row(*dst, y)[i] = uint8_t(mix(Row(*src1, y)[i], Row(*src2, y)[i]));
            }
        }
    }
    return PF_Err_NONE;
}

PF_Err Copy(PF_ProgPtr, PF_EffectWorld* src, PF_EffectWorld* dst, PF_Rect* src_r, PF_Rect* dst_r) {
    if (PF_Err err =
            FakeHost::Current().Record("copy", {Arg(src), Arg(dst), Arg(src_r), Arg(dst_r)}))
        return err;
    // The rectangles are only recorded; the copy covers the area common to both worlds from the
    // top left corner. Pixels are sized by dst, so both worlds must have the same depth.
    const A_long width = std::min(src->width, dst->width);
    for (A_long y = 0; y < std::min(src->height, dst->height); ++y) {
        std::memcpy(Row(*dst, y), Row(*src, y), width * PixelSize(*dst));
    }
    return PF_Err_NONE;
}

// Zeroes the pixels of the whole world whatever color and rect say; both are kept only as recorded
// arguments. Row padding is not written.
PF_Err Fill(PF_ProgPtr, const PF_Pixel* color, const PF_Rect* rect, PF_EffectWorld* world) {
    if (PF_Err err = FakeHost::Current().Record("fill", {Arg(color), Arg(rect), Arg(world)}))
        return err;
    for (A_long y = 0; y < world->height; ++y) {
        std::memset(Row(*world, y), 0, world->width * PixelSize(*world));
    }
    return PF_Err_NONE;
}

PF_Err NewWorld(PF_ProgPtr, A_long width, A_long height, PF_NewWorldFlags flags,
                PF_EffectWorld* world) {
    return FakeHost::Current().NewWorld(width, height, flags, world);
}

PF_Err DisposeWorld(PF_ProgPtr, PF_EffectWorld* world) {
    return FakeHost::Current().DisposeWorld(world);
}

PF_Err TransferRect(PF_ProgPtr, PF_Quality quality, PF_ModeFlags flags, PF_Field field,
                    const PF_Rect* src_rec, const PF_EffectWorld* src, const PF_CompositeMode* mode,
                    const PF_MaskWorld* mask, A_long x, A_long y, PF_EffectWorld* dst) {
    // Recorded, not composited: the render's own tests only need to see what it asked for.
    return FakeHost::Current().Record(
        "transfer_rect",
        {quality, flags, field, Arg(src_rec), Arg(src), mode->xfer, mode->rand_seed, mode->opacity,
         mode->rgb_only, mode->opacitySu, Arg(mask), x, y, Arg(dst)});
}

PF_Handle NewHandle(A_u_longlong size) {
    return FakeHost::Current().NewHandle(size);
}
void* LockHandle(PF_Handle handle) {
    FakeHost::Current().Record("host_lock_handle", {Arg(handle)});
    return *handle;
}
void UnlockHandle(PF_Handle handle) {
    FakeHost::Current().Record("host_unlock_handle", {Arg(handle)});
}
void DisposeHandle(PF_Handle handle) {
    FakeHost::Current().DisposeHandle(handle);
}

double Sqrt(double x) {
    // The operand is left out because recorded arguments are integers, so expected call lists hold
    // just {"sqrt", {}}.
    FakeHost::Current().Record("sqrt", {});
    return std::sqrt(x);
}

A_long Sprintf(A_char* buffer, const A_char* format, ...) {
    FakeHost::Current().Record("sprintf", {Arg(buffer)});
    va_list args;
    va_start(args, format);
    // Unbounded on purpose: the effect must size its buffers; AddressSanitizer checks it.
    const int written = std::vsprintf(buffer, format, args);
    va_end(args);
    return written;
}

PF_Err AddParam(PF_ProgPtr, PF_ParamIndex index, PF_ParamDefPtr def) {
    // A refused parameter is not added, so addedParams lists only those the host accepted.
    if (PF_Err err = FakeHost::Current().Record("add_param", {index})) return err;
    FakeHost::Current().addedParams.push_back(*def);
    return PF_Err_NONE;
}

PF_Err UpdateParamUi(PF_ProgPtr, PF_ParamIndex index, const PF_ParamDef* def) {
    if (PF_Err err = FakeHost::Current().Record("PF_UpdateParamUI", {index})) return err;
    FakeHost::Current().updatedParamUi.emplace_back(index, *def);
    return PF_Err_NONE;
}

const PF_ParamUtilsSuite1 kParamUtils{.PF_UpdateParamUI = UpdateParamUi, .reserved = {}};

SPErr AcquireSuite(const char* name, A_long version, const void** suite) {
    FakeHost& host = FakeHost::Current();
    // A failed acquisition returns before *suite is written and before the name is logged.
    if (PF_Err err = host.Record("AcquireSuite", {version})) return err;
    host.acquiredSuites.push_back(std::string(name) + " " + std::to_string(version));
    // Any other name or version, or offerParamUtils set to false, gives a null suite together with
    // kPSNoError, so the caller has to test the pointer as well as the code.
    const bool known = std::strcmp(name, kPFParamUtilsSuite) == 0 && version == 2;
    *suite = (known && host.offerParamUtils) ? &kParamUtils : nullptr;
    return kSPNoError;
}

SPErr ReleaseSuite(const char* name, A_long version) {
    FakeHost& host = FakeHost::Current();
    host.Record("ReleaseSuite", {version});
    // Uses the same "name version" text as AcquireSuite, so a test can compare the two lists
    // directly.
    host.releasedSuites.push_back(std::string(name) + " " + std::to_string(version));
    return kSPNoError;
}

}  // namespace

std::vector<uint8_t> PixelBytes(const PF_EffectWorld& world) {
    std::vector<uint8_t> bytes;
    const size_t row = world.width * PixelSize(world);
    for (A_long y = 0; y < world.height; ++y)
        bytes.insert(bytes.end(), Row(world, y), Row(world, y) + row);
    return bytes;
}

void OwnedWorld::Allocate(A_long width, A_long height, bool deep, int padding, uint8_t marker) {
    const A_long pixel = deep ? 8 : 4;
    world = {};
    world.world_flags = deep ? PF_WorldFlag_DEEP : 0;
    world.width = width;
    world.height = height;
    // Four 8-bit pixels with 12 bytes of padding make a stride of 28.
    world.rowbytes = width * pixel + padding;
    world.extent_hint = {0, 0, width, height};
    // A height of 0 still reserves one row. The marker fills the padding too, and earlier pixels
    // are overwritten.
    memory.assign(size_t(world.rowbytes) * std::max(height, 1), marker);
    world.data = reinterpret_cast<PF_PixelPtr>(memory.data());
}

FakeHost::FakeHost() {
    // Thrown before gCurrent changes, so the FakeHost already active stays in place.
    if (gCurrent != nullptr) throw std::logic_error("one FakeHost at a time");
    gCurrent = this;
    utils_.blend = Blend;
    utils_.copy = Copy;
    utils_.fill = Fill;
    // The qualified name is needed because plain NewWorld would find the member function here; the
    // same holds for DisposeWorld, NewHandle and DisposeHandle.
    utils_.new_world = afterglaze::testing::NewWorld;
    utils_.dispose_world = afterglaze::testing::DisposeWorld;
    utils_.transfer_rect = TransferRect;
    utils_.host_new_handle = afterglaze::testing::NewHandle;
    utils_.host_lock_handle = LockHandle;
    utils_.host_unlock_handle = UnlockHandle;
    utils_.host_dispose_handle = afterglaze::testing::DisposeHandle;
    utils_.ansi.sqrt = Sqrt;
    utils_.ansi.sprintf = Sprintf;
    basic_.AcquireSuite = AcquireSuite;
    basic_.ReleaseSuite = ReleaseSuite;

    // PF_InData as a host fills it; SetFrames keeps the frame size and extent current.
    in.inter.add_param = AddParam;
    in.utils = &utils_;
    in.effect_ref = reinterpret_cast<PF_ProgPtr>(this);
    in.quality = PF_Quality_HI;
    in.version = {PF_AE_PLUG_IN_VERSION, PF_AE_PLUG_IN_SUBVERS};
    in.appl_id = 0x46585443;  // 'FXTC'
    in.num_params = A_long(params.size());
    in.field = PF_Field_FRAME;
    in.time_step = 1;
    in.local_time_step = 1;
    in.time_scale = 24;
    in.downsample_x = {1, 1};
    in.downsample_y = {1, 1};
    in.pixel_aspect_ratio = {1, 1};
    in.in_flags = 0;
    in.pica_basicP = &basic_;

    // These pointers refer to this object's own paramDefs, which a copied FakeHost would not
    // share; copying is deleted.
    for (size_t i = 0; i < params.size(); ++i) params[i] = &paramDefs[i];
    paramDefs[1].u.pd.value = 1;
    // Fixed point with 16 fraction bits: 0xC000 / 0x10000 is 0.75.
    paramDefs[2].u.fd.value = 0xC000;
    paramDefs[3].u.pd.value = 1;
    SetFrames(4, 3, false);
}

FakeHost::~FakeHost() {
    gCurrent = nullptr;
}

FakeHost& FakeHost::Current() {
    return *gCurrent;
}

void FakeHost::SetFrames(A_long width, A_long height, bool deep) {
    // The paddings differ so that input and output have different strides: at width 4 and 8 bits,
    // 28 and 36 bytes.
    input.Allocate(width, height, deep, 12, 0x11);
    output.Allocate(width, height, deep, 20, 0xEE);
    // Copies the record but shares the pixels. Allocate may move the memory, so this must be
    // repeated after every input.Allocate.
    paramDefs[0].u.ld = input.world;
    in.width = width;
    in.height = height;
    in.extent_hint = input.world.extent_hint;
}

PF_Err FakeHost::Send(PF_Cmd cmd, void* extra) {
    // Only a render receives an output world; other commands get null.
    return MainEntry(cmd, &in, &out, params.data(), cmd == PF_Cmd_RENDER ? &output.world : nullptr,
                     extra);
}

PF_Err FakeHost::Render(A_long time) {
    in.current_time = time;
    // The effect sees the same handle in both records, and whatever it leaves in out becomes the
    // input of the next command, even when the render fails.
    out.sequence_data = in.sequence_data;
    const PF_Err err = Send(PF_Cmd_RENDER);
    in.sequence_data = out.sequence_data;
    return err;
}

std::vector<std::string> FakeHost::Ops() const {
    std::vector<std::string> ops;
    for (const HostCall& call : calls) ops.push_back(call.op);
    return ops;
}

size_t FakeHost::CountOf(const std::string& op) const {
    size_t count = 0;
    for (const HostCall& call : calls) count += call.op == op;
    return count;
}

// The index counts from the last ClearCalls, because it is compared with the size of calls. The
// setting stays armed until FailNothing, so clearing the calls lets it strike again.
void FakeHost::FailCall(size_t index, PF_Err code, bool andLater) {
    failAt_ = index;
    failCode_ = code;
    failLater_ = andLater;
}

bool FakeHost::CanFail(const std::string& op) {
    return op != "host_lock_handle" && op != "host_unlock_handle" && op != "host_dispose_handle" &&
           op != "sqrt" && op != "sprintf" && op != "ReleaseSuite";
}

PF_Err FakeHost::Record(const std::string& op, std::vector<int64_t> args) {
    // Taken before the push, so it is this call's own position.
    const size_t index = calls.size();
    calls.push_back({op, std::move(args)});
    // Runs before the failure is decided, so an exception from here replaces the error code while
    // the call stays recorded.
    if (onCall) onCall(op);
    const bool fails = failAt_ && (index == *failAt_ || (failLater_ && index > *failAt_));
    return fails ? failCode_ : PF_Err_NONE;
}

PF_Handle FakeHost::NewHandle(A_u_longlong size) {
    // A handle has no room for an error code: failCode_ is dropped and the effect sees only null.
    if (Record("host_new_handle", {int64_t(size)})) return nullptr;
    auto block = std::make_unique<HandleBlock>();
    block->bytes = std::make_unique<uint8_t[]>(size);
    // Overwrites the zeros from make_unique, so an effect that relies on cleared memory shows up.
    std::memset(block->bytes.get(), 0xAB, size);
    block->master = block->bytes.get();
    // The handle is the address of master inside the heap block, so it stays valid while the map
    // grows, and dereferencing it gives the bytes.
    PF_Handle handle = &block->master;
    handles_.emplace(handle, std::move(block));
    return handle;
}

void FakeHost::DisposeHandle(PF_Handle handle) {
    Record("host_dispose_handle", {Arg(handle)});
    // Frees block and bytes together; a handle not in the map, null included, changes nothing.
    handles_.erase(handle);
}

PF_Err FakeHost::NewWorld(A_long width, A_long height, PF_NewWorldFlags flags,
                          PF_EffectWorld* world) {
    if (PF_Err err = Record("new_world", {width, height, flags, Arg(world)})) return err;
    const bool deep = flags & PF_NewWorldFlag_DEEP_PIXELS;
    *world = {};
    world->world_flags = deep ? PF_WorldFlag_DEEP : 0;
    world->width = width;
    world->height = height;
    // Always 16 bytes more than the pixels need: 32 for four 8-bit pixels.
    world->rowbytes = width * (deep ? 8 : 4) + 16;
    world->extent_hint = {0, 0, width, height};
    const size_t size = size_t(world->rowbytes) * std::max(height, 1);
    auto pixels = std::make_unique<uint8_t[]>(size);
    std::memset(pixels.get(), 0x5A, size);  // not cleared, as real hosts deliver it
    world->data = reinterpret_cast<PF_PixelPtr>(pixels.get());
    // Keyed by the pixel address, not the record's, so a copied PF_EffectWorld can still be
    // disposed of.
    worlds_.emplace(world->data, std::move(pixels));
    ++liveWorlds_;
    return PF_Err_NONE;
}

// The count drops only when the pixels were known, so disposing of the same world twice cannot
// make it wrong.
PF_Err FakeHost::DisposeWorld(PF_EffectWorld* world) {
    const PF_Err err = Record("dispose_world", {Arg(world)});
    // Freed even when the call reports a failure, so a leak test sees the effect's own mistakes.
    if (worlds_.erase(world->data) != 0) --liveWorlds_;
    return err;
}

}  // namespace afterglaze::testing
