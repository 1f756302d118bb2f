// The C library routines the host serves through utils->ansi.
#pragma once

#include <cstdarg>
#include <cstddef>

#include "hostapi/pf_effect_api.h"

namespace afterglaze::refhost {

// sprintf's destination comes without a size, so the host cannot know how large it is. The
// only buffers an effect formats into through this call are return_msg of PF_OutData and
// scratch text that is cut to fit it, so every write is bounded at return_msg's 256 bytes,
// terminating zero included. Returns the number of characters written.
inline constexpr std::size_t kSprintfBound = sizeof(PF_OutData::return_msg);

A_long BoundedVsprintf(A_char* buffer, const A_char* format, std::va_list args);

}  // namespace afterglaze::refhost
