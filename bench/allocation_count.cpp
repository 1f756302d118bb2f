// The benchmark executable's malloc, calloc and realloc count and pass on to glibc's own. No
// sanitizer build has benchmarks, so no other allocator is in the way.
#include "bench/allocation_count.h"

#include <atomic>
#include <cstddef>

extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* block, size_t size);
extern "C" void* __libc_memalign(size_t alignment, size_t size);

namespace {

std::atomic<bool> gCounting{false};
std::atomic<uint64_t> gCount{0};

void Count() {
    if (gCounting.load(std::memory_order_relaxed)) gCount.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

extern "C" void* malloc(size_t size) {
    Count();
    return __libc_malloc(size);
}

extern "C" void* calloc(size_t count, size_t size) {
    Count();
    return __libc_calloc(count, size);
}

extern "C" void* realloc(void* block, size_t size) {
    Count();
    return __libc_realloc(block, size);
}

// FFmpeg's av_malloc takes aligned blocks.
extern "C" __attribute__((visibility("default"))) int posix_memalign(void** block, size_t alignment,
                                                                     size_t size) {
    Count();
    *block = __libc_memalign(alignment, size);
    return *block || size == 0 ? 0 : 12;  // ENOMEM
}

namespace afterglaze::bench {

void CountAllocations(bool on) {
    gCounting = on;
}

uint64_t AllocationsCounted() {
    return gCount;
}

}  // namespace afterglaze::bench
