// The host's copy, fill and blend over world records, at 8 and 16 bits per channel.
//
// Every operation refuses, with PF_Err_BAD_CALLBACK_PARAM, a record it cannot use safely or
// worlds of different depths, and clips to what all its worlds hold: nothing outside any
// world is read or written.
//
// Fill and blend run on the fastest instruction set the CPU supports; the ...On forms run the
// given one instead (the scalar form where it is not supported), so that tests and benchmarks
// can compare the forms, which give the same bits. Copy moves rows with memcpy, which the C
// library already runs at memory speed on every CPU.
//
// With threads, the destination's rows are shared out between them (service_threads.h); the
// bits are the same whatever the threads, and a source that overlaps the destination in a way
// that needs a copy is copied before any row is written.
#pragma once

#include "hostapi/pf_effect_api.h"
#include "pixel_services/service_isa.h"
#include "pixel_services/service_threads.h"

namespace afterglaze::pixels {

// Copies src_r of src to the top-left of dst_r of dst, pixel for pixel with no scaling; the
// copied block is as large as the smaller rectangle. A null rectangle is the whole world.
PF_Err CopyWorld(const PF_EffectWorld& src, PF_EffectWorld& dst, const PF_Rect* src_r,
                 const PF_Rect* dst_r, ServiceThreads* threads = nullptr);

// Fills rect of world with color; a null color is transparent black, a null rect the whole
// world. In a 16-bit world the 8-bit colour is scaled to 0..32768, rounded to nearest.
PF_Err FillWorld(const PF_Pixel* color, const PF_Rect* rect, PF_EffectWorld& world,
                 ServiceThreads* threads = nullptr);
PF_Err FillWorldOn(const PF_Pixel* color, const PF_Rect* rect, PF_EffectWorld& world,
                   ServiceIsa isa, ServiceThreads* threads = nullptr);

// dst = src1 + (src2 - src1) * ratio / 65536 for every channel, alpha included, rounded to
// nearest; ratio (16.16) is clamped to 0..65536, so 0 gives src1 and 65536 gives src2. dst may
// be src1 or src2.
PF_Err BlendWorlds(const PF_EffectWorld& src1, const PF_EffectWorld& src2, PF_Fixed ratio,
                   PF_EffectWorld& dst, ServiceThreads* threads = nullptr);
PF_Err BlendWorldsOn(const PF_EffectWorld& src1, const PF_EffectWorld& src2, PF_Fixed ratio,
                     PF_EffectWorld& dst, ServiceIsa isa, ServiceThreads* threads = nullptr);

}  // namespace afterglaze::pixels
