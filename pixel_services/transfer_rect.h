// The host's transfer_rect: a rectangle of one world composited onto another by a transfer
// mode, at 8 bits (0..255) and 16 bits (0..32768) per channel, with straight alpha.
#pragma once

#include "hostapi/pf_effect_api.h"
#include "pixel_services/service_isa.h"
#include "pixel_services/service_threads.h"

namespace afterglaze::pixels {

// Composites src_rec of src (null: the whole source) onto dst with its top-left corner at
// (dest_x, dest_y), clipped to both worlds. The source's alpha is scaled by opacity (8 bits)
// or opacitySu (16 bits). Each pixel is blended by the mode's W3C blend function and then
// composited source over destination (PF_Xfer_BEHIND: destination over source), straight
// alpha, rounded to nearest. Where the result is fully transparent the destination pixel is
// left as it was.
//
// What this host does not implement is refused with PF_Err_BAD_CALLBACK_PARAM rather than
// approximated: premultiplied alpha, a mask, rgb_only, modes outside the supported list, and
// worlds of different depths. quality and field do not change the result: every pixel is
// computed exactly, for whole frames.
//
// With threads, the destination's rows are shared out between them (service_threads.h); the
// bits are the same whatever the threads. A source that overlaps the destination is copied
// before any row is written.
//
// It runs on the fastest instruction set the CPU supports; TransferRectOn runs the given one
// instead (the scalar form where it is not supported), so that tests and benchmarks can compare
// the forms. Every form gives the scalar form's bits.
PF_Err TransferRect(PF_ModeFlags m_flags, const PF_Rect* src_rec, const PF_EffectWorld& src,
                    const PF_CompositeMode& mode, const PF_MaskWorld* mask, A_long dest_x,
                    A_long dest_y, PF_EffectWorld& dst, ServiceThreads* threads = nullptr);
PF_Err TransferRectOn(PF_ModeFlags m_flags, const PF_Rect* src_rec, const PF_EffectWorld& src,
                      const PF_CompositeMode& mode, const PF_MaskWorld* mask, A_long dest_x,
                      A_long dest_y, PF_EffectWorld& dst, ServiceIsa isa,
                      ServiceThreads* threads = nullptr);

}  // namespace afterglaze::pixels
