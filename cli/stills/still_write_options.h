// How the frames of a render are to be written, beyond what the output name says.
#pragma once

#include <string>

#include "cli/stills/still_metadata.h"

namespace afterglaze::cli {

struct StillWriteOptions {
    std::string compression;    // one of the format's names; empty for its first
    bool noAlpha = false;       // write the colour over black, without alpha
    StillMetadata metadata;     // kept where the format has a place for it
    bool floatSamples = false;  // OpenEXR: 32-bit float samples in place of half
};

}  // namespace afterglaze::cli
