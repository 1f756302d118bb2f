// Who the effect is. Every place that tells the host (the PiPL resource, the registration call,
// Global Setup, the About text) reads these values, so they cannot drift apart.
#pragma once

#include "host/host_api.h"

#ifndef AFTERGLAZE_SUPPORT_URL
#define AFTERGLAZE_SUPPORT_URL "https://afterglaze.dev/support"
#endif

namespace afterglaze {

inline constexpr char kEffectName[] = "Afterglaze";
// The effect's identity in saved projects: never change it.
inline constexpr char kMatchName[] = "Afterglaze";
// A host localisation key; the text after '=' is its default wording.
inline constexpr char kCategory[] = "$$$/MediaCore/FiltersAndEffects/Category/Time=Time";
inline constexpr char kEntryPointName[] = "MainEntry";
inline constexpr char kSupportUrl[] = AFTERGLAZE_SUPPORT_URL;

// The module kind, the four-character code 'eFKT' read as a big-endian 32-bit number: the SDK
// leaves spelling it to each effect.
inline constexpr A_long kPluginKind = 0x65464B54;
inline constexpr A_long kApiVersion = PF_AE_PLUG_IN_VERSION;
inline constexpr A_long kApiSubversion = PF_AE_PLUG_IN_SUBVERS;
// What the host expects in the registration call's reserved argument.
inline constexpr A_long kRegistrationReservedInfo = 8;

inline constexpr int kMajorVersion = 1;
inline constexpr int kMinorVersion = 8;
inline constexpr int kBugVersion = 0;
inline constexpr int kBuildNumber = 0;
inline constexpr A_u_long kEffectVersion =
    PF_VERSION(kMajorVersion, kMinorVersion, kBugVersion, PF_Stage_RELEASE, kBuildNumber);
static_assert(kEffectVersion == 0x000C0600);

inline constexpr PF_OutFlags kOutFlags =
    PF_OutFlag_NON_PARAM_VARY | PF_OutFlag_SEQUENCE_DATA_NEEDS_FLATTENING |
    PF_OutFlag_I_AM_OBSOLETE | PF_OutFlag_DEEP_COLOR_AWARE | PF_OutFlag_SEND_UPDATE_PARAMS_UI;
static_assert(kOutFlags == 0x06200014);
inline constexpr PF_OutFlags2 kOutFlags2 = 0;

// The About text.
inline constexpr char kFamilyBanner[] = "Glintwork 1.9.1";
inline constexpr char kPlatformName[] = "Win x64";
inline constexpr char kAboutDescription[] =
    "Copyright (c) 2026 The Afterglaze developers. All rights reserved.\r\r"
    "Accumulation buffer, blends layer with previous frames.\r"
    "Reading the manual before using this effect is highly recommended!";

}  // namespace afterglaze
