// A host error code raised as an exception below MainEntry, which hands it to the host as it
// stands. Only this type carries a code out: any other exception, a bare integer included,
// reaches the host as PF_Err_BAD_CALLBACK_PARAM.
#pragma once

#include "host/host_api.h"

namespace afterglaze {

class PFError {
  public:
    explicit constexpr PFError(PF_Err code) : code_(code) {}
    constexpr PF_Err code() const { return code_; }

  private:
    PF_Err code_;
};

}  // namespace afterglaze
