// OpenImageIO as the tool uses it: set up once, and its errors turned into the tool's.
#pragma once

#include <string>

#include "cli/png_io.h"

namespace afterglaze::cli {

// Called before any OpenImageIO use; the first call counts. The render already decodes frames
// in parallel, so the library converts pixels on the calling thread rather than in a pool of
// its own. Readers that allocate from a file's header before the tool sees it are held to
// images of at most `maxPixels` RGBA float pixels.
void SetUpOpenImageIo(long long maxPixels = kMaxPixels);

// The largest image read, as set up.
long long MaxReadPixels();

// The library's pending error, on one line, or `fallback` when it has none.
std::string OpenImageIoError(std::string error, const std::string& fallback);

}  // namespace afterglaze::cli
