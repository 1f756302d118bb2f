// Per-instance sequence data: the accumulation image, the history each frame is blended with.
//
// The block lives in a host handle kept in the sequence_data fields. It is never saved with a
// project: flattening disposes it and the next render builds a new one.
#pragma once

#include <cstddef>

#include "host/host_api.h"

namespace afterglaze {

struct AccumSequenceData {
    PF_EffectWorld accumWorld;  // meaningful only while worldAllocated is nonzero
    A_u_char worldAllocated;    // 1 from new_world until dispose_world
};

// Size of the block requested from the host: fixed so that every build asks for the same.
inline constexpr A_u_longlong kAccumSequenceDataSize = 128;
static_assert(sizeof(AccumSequenceData) <= kAccumSequenceDataSize);

// The block behind a sequence-data handle, reached through the handle itself.
inline AccumSequenceData& AccumBlock(PF_Handle handle) {
    return *static_cast<AccumSequenceData*>(*handle);
}

// PF_Cmd_SEQUENCE_SETUP: a block without a world. An existing block keeps its handle and loses
// its world.
PF_Err SetupSequenceData(PF_InData* in_data, PF_OutData* out_data);

// PF_Cmd_SEQUENCE_FLATTEN and PF_Cmd_SEQUENCE_SETDOWN: the world and the block are disposed
// and both sequence_data fields left null.
PF_Err DisposeSequenceData(PF_InData* in_data, PF_OutData* out_data);

// A fresh block, under a fresh handle, whose world has the output's size and depth and pixels
// as the host delivers them.
PF_Err RecreateAccumulationWorld(PF_InData* in_data, PF_OutData* out_data,
                                 const PF_EffectWorld& output);

}  // namespace afterglaze
