/*
 * Keeps the accumulation world and the host handle that owns it in step. The worldAllocated flag
 * decides whether there is a world to give back, and setup, disposal and re-creation all go
 * through ReleaseWorld or that flag. Re-creation chains disposal, setup and new_world, and stops
 * at the first error.
 */
#include "accum/accum_sequence_data.h"

#include "host/world_depth.h"

namespace afterglaze {
namespace {

// Gives the world back; the flag is cleared whatever the host answers, since the world
// cannot be trusted after a failed dispose either.
PF_Err ReleaseWorld(const PF_InData& in_data, AccumSequenceData& block) {
    PF_Err err = PF_Err_NONE;
    if (block.worldAllocated)
        err = in_data.utils->dispose_world(in_data.effect_ref, &block.accumWorld);
    block.worldAllocated = 0;
    return err;
}

}  // namespace

PF_Err SetupSequenceData(PF_InData* in_data, PF_OutData* out_data) {
    if (PF_Handle existing = in_data->sequence_data) {
        const PF_Err err = ReleaseWorld(*in_data, AccumBlock(existing));
        out_data->sequence_data = existing;
        return err;
    }
    PF_Handle handle = in_data->utils->host_new_handle(kAccumSequenceDataSize);
    if (handle == nullptr) {
        out_data->sequence_data = nullptr;
        return PF_Err_OUT_OF_MEMORY;
    }
    // Cleared before the handle is published, because ReleaseWorld would otherwise act on a flag
    // nobody has set.
    AccumBlock(handle).worldAllocated = 0;
    out_data->sequence_data = handle;
    // Later steps of the same command read in_data, so they must see the new block too.
    in_data->sequence_data = handle;
    in_data->utils->host_lock_handle(handle);
    return PF_Err_NONE;
}

PF_Err DisposeSequenceData(PF_InData* in_data, PF_OutData* out_data) {
    PF_Handle handle = in_data->sequence_data;
    if (handle == nullptr) return PF_Err_NONE;
    const PF_Err err = ReleaseWorld(*in_data, AccumBlock(handle));
    // Freed even if the world's disposal failed; the error is still returned, with both fields
    // null.
    in_data->utils->host_dispose_handle(handle);
    in_data->sequence_data = nullptr;
    out_data->sequence_data = nullptr;
    return err;
}

PF_Err RecreateAccumulationWorld(PF_InData* in_data, PF_OutData* out_data,
                                 const PF_EffectWorld& output) {
    // Disposal must come first: it nulls in_data's handle, so setup allocates instead of reusing
    // the old block.
    if (PF_Err err = DisposeSequenceData(in_data, out_data)) return err;
    if (PF_Err err = SetupSequenceData(in_data, out_data)) return err;
    AccumSequenceData& block = AccumBlock(out_data->sequence_data);
    const PF_NewWorldFlags flags =
        IsDeep(output) ? PF_NewWorldFlag_DEEP_PIXELS : PF_NewWorldFlag_NONE;
    if (PF_Err err = in_data->utils->new_world(in_data->effect_ref, output.width, output.height,
                                               flags, &block.accumWorld)) {
        return err;
    }
    // Set only after new_world succeeds; on failure the block stays, marked as having no world.
    block.worldAllocated = 1;
    return PF_Err_NONE;
}

}  // namespace afterglaze
