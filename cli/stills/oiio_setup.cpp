#include "cli/stills/oiio_setup.h"

#include <OpenImageIO/imageio.h>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace afterglaze::cli {
namespace {

// Under AddressSanitizer OpenImageIO's own pool stays empty: LeakSanitizer's check at exit
// now and then crashes while that pool's threads are ending (about one run in twenty). Files
// do not depend on it; OpenEXR's pool is not affected.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLibraryPool = false;
#else
constexpr bool kLibraryPool = true;
#endif

long long maxReadPixels = kMaxPixels;
std::atomic<int> poolThreads{0};

void SetThreads(int threads) {
    threads = std::max(threads, 1);
    poolThreads.store(threads == 1 ? 0 : threads);
    OIIO::attribute("threads", kLibraryPool ? threads : 1);
    // OpenEXR's pool is one for the process, and every file queues its blocks there: on one
    // thread there is none (-1), so that blocks are compressed on the thread writing them.
    OIIO::attribute("exr_threads", threads == 1 ? -1 : threads);
}

}  // namespace

long long MaxReadPixels() {
    return maxReadPixels;
}

void SetUpOpenImageIo(long long maxPixels) {
    static std::once_flag once;
    std::call_once(once, [maxPixels] {
        maxReadPixels = maxPixels;
        SetThreads(1);
        OIIO::attribute("limits:imagesize_MB", int(std::max(1LL, maxPixels * 16 >> 20)));
    });
}

void UseOpenImageIoThreads(int threads) {
    SetUpOpenImageIo();
    SetThreads(threads);
}

int OpenImageIoPoolThreads() {
    return poolThreads.load();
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
