// Test fixture laid out as the host SDK's Headers folder: forwards to the stand-in.
#pragma once
#include "hostapi/pf_effect_api.h"
