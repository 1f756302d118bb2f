// The host services an effect reaches through PF_InData: image utilities, handles, the ANSI
// helpers and the interaction callbacks.
//
// Each table has the host's size and keeps every service at the host's slot. Slots that neither
// the effect nor the project's hosts use are reserved pointers: a host may leave them null.
#ifndef AFTERGLAZE_HOSTAPI_PF_CALLBACKS_H
#define AFTERGLAZE_HOSTAPI_PF_CALLBACKS_H

#include "pf_params.h"

#ifdef __cplusplus
extern "C" {
#endif

// C library routines served by the host, so that an effect needs no runtime of its own.
typedef struct PF_ANSICallbacks {
    void* reserved0[13];
    double (*sqrt)(double x);
    void* reserved1[1];
    A_long (*sprintf)(A_char* buffer, const A_char* format, ...);
    void* reserved2[4];
} PF_ANSICallbacks;

typedef struct PF_UtilCallbacks {
    void* reserved0[6];
    // ratio is 16.16: 0 gives src1, 0x10000 gives src2.
    PF_Err (*blend)(PF_ProgPtr effect_ref, const PF_EffectWorld* src1, const PF_EffectWorld* src2,
                    PF_Fixed ratio, PF_EffectWorld* dst);
    void* reserved1[1];
    // Null rectangles mean the whole world.
    PF_Err (*copy)(PF_ProgPtr effect_ref, PF_EffectWorld* src, PF_EffectWorld* dst, PF_Rect* src_r,
                   PF_Rect* dst_r);
    // A null colour is transparent black; a null rectangle the whole world.
    PF_Err (*fill)(PF_ProgPtr effect_ref, const PF_Pixel* color, const PF_Rect* dst_rect,
                   PF_EffectWorld* world);
    void* reserved2[4];
    PF_Err (*new_world)(PF_ProgPtr effect_ref, A_long width, A_long height, PF_NewWorldFlags flags,
                        PF_EffectWorld* world);
    PF_Err (*dispose_world)(PF_ProgPtr effect_ref, PF_EffectWorld* world);
    void* reserved3[2];
    // Composites src_rec of src_world onto dst_world at (dest_x, dest_y).
    PF_Err (*transfer_rect)(PF_ProgPtr effect_ref, PF_Quality quality, PF_ModeFlags m_flags,
                            PF_Field field, const PF_Rect* src_rec, const PF_EffectWorld* src_world,
                            const PF_CompositeMode* comp_mode, const PF_MaskWorld* mask_world0,
                            A_long dest_x, A_long dest_y, PF_EffectWorld* dst_world);
    void* reserved4[1];
    PF_Handle (*host_new_handle)(A_u_longlong size);
    void* (*host_lock_handle)(PF_Handle pf_handle);
    void (*host_unlock_handle)(PF_Handle pf_handle);
    void (*host_dispose_handle)(PF_Handle pf_handle);
    void* reserved5[2];
    PF_ANSICallbacks ansi;
    void* reserved6[23];
} PF_UtilCallbacks;

typedef struct PF_InteractCallbacks {
    void* reserved0[2];
    // index -1 appends after the parameters already declared; the host copies *def.
    PF_Err (*add_param)(PF_ProgPtr effect_ref, PF_ParamIndex index, PF_ParamDefPtr def);
    void* reserved1[19];
} PF_InteractCallbacks;

#ifdef __cplusplus
}
#endif

#endif
