// Parameter definitions: what an effect declares with add_param and what the host passes back
// for every command.
#ifndef AFTERGLAZE_HOSTAPI_PF_PARAMS_H
#define AFTERGLAZE_HOSTAPI_PF_PARAMS_H

#include "pf_basic_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef A_long PF_ParamIndex;

typedef A_long PF_ParamType;
enum { PF_Param_LAYER = 0, PF_Param_FIX_SLIDER = 2, PF_Param_POPUP = 7 };

typedef A_long PF_ParamFlags;
// Single bits joined with |: CANNOT_TIME_VARY with SUPERVISE is 2 + 64 = 66.
enum {
    PF_ParamFlag_CANNOT_TIME_VARY = 1 << 1,
    PF_ParamFlag_COLLAPSE_TWIRLY = 1 << 5,
    PF_ParamFlag_SUPERVISE = 1 << 6
};

typedef A_long PF_ParamUIFlags;
enum { PF_PUI_NONE = 0, PF_PUI_DISABLED = 1 << 5 };

typedef A_short PF_ValueDisplayFlags;
enum { PF_ValueDisplayFlag_NONE = 0, PF_ValueDisplayFlag_PERCENT = 1 };

// Both limits leave out the terminating zero, so the arrays sized from them hold 32 bytes.
enum { PF_MAX_EFFECT_PARAM_NAME_LEN = 31, PF_MAX_PARAM_VALUE_LEN = 31 };

typedef A_char PF_ValueDisplayString[PF_MAX_PARAM_VALUE_LEN + 1];

// Value, bounds and default are all 16.16 fixed point, so 1.5 is stored as 98304.
typedef struct PF_FixedSliderDef {
    PF_Fixed value;
    PF_ValueDisplayString value_str;
    PF_ValueDisplayString value_desc;
    PF_Fixed valid_min, valid_max;
    PF_Fixed slider_min, slider_max;
    PF_Fixed dephault;
    A_short precision;  // decimal places shown
    PF_ValueDisplayFlags display_flags;
} PF_FixedSliderDef;

typedef struct PF_PopupDef {
    A_long value;  // 1-based choice
    A_short num_choices;
    A_short dephault;
    union {
        const A_char* namesptr;  // choices separated by '|'; "(-" is a separator line
    } u;
} PF_PopupDef;

// param_type in the enclosing PF_ParamDef tells which member is in use. The layer record is the
// largest and sets the size, so a definition takes the same room whatever its type.
typedef union PF_ParamDefUnion {
    PF_LayerDef ld;
    PF_FixedSliderDef fd;
    PF_PopupDef pd;
} PF_ParamDefUnion;

typedef struct PF_ParamDef {
    // Both names share the same four bytes, so writing one overwrites the other.
    union {
        A_long id;
        A_long change_flags;
    } uu;
    PF_ParamUIFlags ui_flags;
    A_short ui_width;
    A_short ui_height;
    PF_ParamType param_type;
    A_char name[PF_MAX_EFFECT_PARAM_NAME_LEN + 1];
    PF_ParamFlags flags;
    A_long unused;
    PF_ParamDefUnion u;
} PF_ParamDef;

typedef PF_ParamDef* PF_ParamDefPtr;
// Points to an array of pointers, not of records: entry i is reached as list[i]->u.
typedef PF_ParamDef** PF_ParamList;

#ifdef __cplusplus
}
#endif

#endif
