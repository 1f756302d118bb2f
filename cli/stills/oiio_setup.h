// OpenImageIO as the tool uses it: set up once, and its errors turned into the tool's.
#pragma once

#include <string>

#include "cli/frames/frame_limits.h"

namespace afterglaze::cli {

// Called before any OpenImageIO use; the first call counts. Until UseOpenImageIoThreads says
// otherwise the libraries work on the calling thread alone. Readers that allocate from a
// file's header before the tool sees it are held to images of at most `maxPixels` RGBA float
// pixels.
void SetUpOpenImageIo(long long maxPixels = kMaxPixels);

// Sizes the pools in which OpenImageIO compresses and decompresses TIFF strips and OpenEXR
// compresses blocks, for a render on `threads` threads: one pool of each, shared by every
// file open at once, so that the render's lanes and the pools' threads together stay within
// the cores (docs/performance.md has the measurement). Their output does not depend on it.
void UseOpenImageIoThreads(int threads);

// The threads of OpenEXR's pool as set up: 0 when files compress on the calling thread.
int OpenImageIoPoolThreads();

// The largest image read, as set up.
long long MaxReadPixels();

// The library's pending error, on one line, or `fallback` when it has none.
std::string OpenImageIoError(std::string error, const std::string& fallback);

}  // namespace afterglaze::cli
