// The commands the dispatcher answers itself: About, Global Setup and the Options dialog.
#pragma once

#include "host/host_api.h"

namespace afterglaze {

PF_Err ShowAbout(const PF_InData& in_data, PF_OutData& out_data);
PF_Err SetupGlobal(PF_OutData& out_data);
PF_Err ShowOptions(const PF_InData& in_data, PF_OutData& out_data);

}  // namespace afterglaze
