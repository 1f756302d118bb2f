/*
 * Applies process-wide OpenImageIO settings once and keeps the pixel limit for later readers.
 * MaxReadPixels returns the compiled-in default until SetUpOpenImageIo has run, and later calls to
 * that function change nothing.
 */
#include "cli/stills/oiio_setup.h"

#include <OpenImageIO/imageio.h>

#include <algorithm>
#include <mutex>

namespace afterglaze::cli {
namespace {

long long maxReadPixels = kMaxPixels;

}  // namespace

long long MaxReadPixels() {
    return maxReadPixels;
}

void SetUpOpenImageIo(long long maxPixels) {
    static std::once_flag once;
    std::call_once(once, [maxPixels] {
        maxReadPixels = maxPixels;
        OIIO::attribute("threads", 1);
        OIIO::attribute("exr_threads", 1);
        // Sixteen bytes is one RGBA float pixel: 100,000,000 pixels give 1,600,000,000 >> 20 =
        // 1525 MB.
        OIIO::attribute("limits:imagesize_MB", int(std::max(1LL, maxPixels * 16 >> 20)));
    });
}

std::string OpenImageIoError(std::string error, const std::string& fallback) {
    // A pending global error would otherwise be printed when the library unloads.
    const std::string global = OIIO::geterror();
    if (error.empty()) error = global;
    std::replace(error.begin(), error.end(), '\n', ' ');
    while (!error.empty() && error.back() == ' ') error.pop_back();
    return error.empty() ? fallback : error;
}

}  // namespace afterglaze::cli
