// Scalar types, error codes, pixels, rectangles and worlds of the host's effect API.
//
// Stand-in for the part of the host SDK that Afterglaze and its hosts use, written from the
// host's binary layout on 64-bit Windows (hostapi/host_abi.txt, checked at compile time): the
// names, sizes and offsets are the host's. The A_ types are fixed-width, so that the native
// build, where long has 8 bytes, lays every record out as Windows does. Plain C so that a host
// built by any compiler can drive the module.
#ifndef AFTERGLAZE_HOSTAPI_PF_BASIC_TYPES_H
#define AFTERGLAZE_HOSTAPI_PF_BASIC_TYPES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef char A_char;
typedef unsigned char A_u_char;
typedef int16_t A_short;
typedef uint16_t A_u_short;
typedef int32_t A_long;
typedef uint32_t A_u_long;
typedef uint64_t A_u_longlong;
typedef char PF_Boolean;

typedef A_long PF_Err;
enum {
    PF_Err_NONE = 0,
    PF_Err_OUT_OF_MEMORY = 4,
    PF_Err_INTERNAL_STRUCT_DAMAGED = 512,
    PF_Err_INVALID_INDEX = 513,
    PF_Err_UNRECOGNIZED_PARAM_TYPE = 514,
    PF_Err_INVALID_CALLBACK = 515,
    PF_Err_BAD_CALLBACK_PARAM = 516,
    PF_Interrupt_CANCEL = 517
};

// Signed 16.16 fixed point.
typedef A_long PF_Fixed;

// The host's opaque reference to one effect instance, passed back to every callback.
typedef struct _PF_ProgressInfo* PF_ProgPtr;

// Relocatable host memory: the block is reached as *handle.
typedef void** PF_Handle;

enum { PF_MAX_CHAN8 = 255, PF_MAX_CHAN16 = 32768 };

// Channels in memory order alpha, red, green, blue; colours are straight unless a call says
// otherwise.
typedef struct PF_Pixel8 {
    A_u_char alpha, red, green, blue;
} PF_Pixel8;
typedef PF_Pixel8 PF_Pixel;

typedef struct PF_Pixel16 {
    A_u_short alpha, red, green, blue;
} PF_Pixel16;

typedef PF_Pixel8* PF_PixelPtr;

typedef struct PF_Point {
    A_long h, v;
} PF_Point;

typedef struct PF_Rect {
    A_long left, top, right, bottom;
} PF_Rect;
typedef PF_Rect PF_LRect;
typedef PF_Rect PF_UnionableRect;

typedef struct PF_RationalScale {
    A_long num;
    A_u_long den;
} PF_RationalScale;

typedef A_long PF_WorldFlags;
enum { PF_WorldFlag_DEEP = 1 << 0, PF_WorldFlag_WRITEABLE = 1 << 1 };

typedef A_long PF_NewWorldFlags;
enum {
    PF_NewWorldFlag_NONE = 0,
    PF_NewWorldFlag_CLEAR_PIXELS = 1,
    PF_NewWorldFlag_DEEP_PIXELS = 2
};

// An image. Row y starts at data + y * rowbytes bytes; rowbytes may exceed the pixel row.
typedef struct PF_LayerDef {
    void* reserved0;
    void* reserved1;
    PF_WorldFlags world_flags;
    PF_PixelPtr data;
    A_long rowbytes;
    A_long width;
    A_long height;
    PF_UnionableRect extent_hint;
    void* platform_ref;
    A_long reserved_long1;
    void* reserved_long4;
    PF_RationalScale pix_aspect_ratio;
    void* reserved_long2;
    A_long origin_x;
    A_long origin_y;
    A_long reserved_long3;
    A_long dephault;
} PF_LayerDef;
typedef PF_LayerDef PF_EffectWorld;

typedef struct PF_MaskWorld {
    PF_EffectWorld mask;
    PF_Point offset;
    A_long what_is_mask;
} PF_MaskWorld;

typedef A_long PF_TransferMode;
enum {
    PF_Xfer_NONE = -1,
    PF_Xfer_COPY = 0,
    PF_Xfer_BEHIND = 1,
    PF_Xfer_IN_FRONT = 2,
    PF_Xfer_ADD = 4,
    PF_Xfer_MULTIPLY = 5,
    PF_Xfer_SCREEN = 6,
    PF_Xfer_OVERLAY = 7,
    PF_Xfer_SOFT_LIGHT = 8,
    PF_Xfer_HARD_LIGHT = 9,
    PF_Xfer_DARKEN = 10,
    PF_Xfer_LIGHTEN = 11,
    PF_Xfer_DIFFERENCE = 12,
    PF_Xfer_COLOR = 15,
    PF_Xfer_LUMINOSITY = 16
};

typedef struct PF_CompositeMode {
    PF_TransferMode xfer;
    A_long rand_seed;
    A_u_char opacity;  // 0..255, scales the source's alpha in 8-bit worlds
    PF_Boolean rgb_only;
    A_u_short opacitySu;  // 0..32768, scales the source's alpha in 16-bit worlds
} PF_CompositeMode;

typedef A_long PF_ModeFlags;
enum { PF_MF_Alpha_PREMUL = 0, PF_MF_Alpha_STRAIGHT = 1 };

typedef A_long PF_Quality;
enum { PF_Quality_LO = 0, PF_Quality_HI = 1 };

typedef A_long PF_Field;
enum { PF_Field_FRAME = 0, PF_Field_UPPER = 1, PF_Field_LOWER = 2 };

#ifdef __cplusplus
}
#endif

#endif
