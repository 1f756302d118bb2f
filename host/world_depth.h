// A world's depth as the host's flags state it: the one test every part of the effect uses.
#pragma once

#include "host/host_api.h"

namespace afterglaze {

// 16 bits per channel (PF_Pixel16) when set, 8 bits (PF_Pixel8) otherwise.
inline bool IsDeep(const PF_EffectWorld& world) {
    return (world.world_flags & PF_WorldFlag_DEEP) != 0;
}

}  // namespace afterglaze
