// Writing a frame through OpenImageIO in one of the formats of the still-format table, at the
// depth the format holds for the render's depth.
#pragma once

#include <cstdio>
#include <string>

#include "cli/image.h"
#include "cli/stills/still_format.h"
#include "cli/stills/still_write_options.h"

namespace afterglaze::cli {

// Writes to an open file; `name` is used in error messages. Throws CliError when the file
// cannot be written, and when a format without alpha is asked to hold a frame with
// transparency unless options.noAlpha says to drop it.
void WriteOiio(const Image& image, std::FILE* file, const std::string& name,
               const StillFormat& format, const StillWriteOptions& options);

}  // namespace afterglaze::cli
