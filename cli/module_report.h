// What a module tells a host about itself, as readable text: its PiPL property by property,
// the facts it registers, what Global Setup reports, its About text and its parameters.
#pragma once

#include <string>

#include "reference_host/effect.h"

namespace afterglaze::cli {

std::string DescribeModule(refhost::Effect& effect);

// "1.8, release, build 0" for a version word in the host's layout.
std::string DescribeVersion(uint32_t version);
// The names of the out-flag bits set in flags; unknown bits as hex.
std::string DescribeOutFlags(uint32_t flags);

}  // namespace afterglaze::cli
