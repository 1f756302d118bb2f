/*
 * Maps whole pages plus one, then bars access to the last, so a block counted back from that page
 * ends exactly at the fence.
 */
#include <sys/mman.h>
#include <unistd.h>

#include <new>

#include "validator/fenced_memory.h"

namespace afterglaze::validator {

FencedMemory::FencedMemory(std::size_t size) : size_(size) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // Rounds up to whole pages: with 4096-byte pages, 5000 becomes 8192 and the data starts 3192
    // bytes into the mapping.
    const std::size_t usable = (size + page - 1) / page * page;
    mappingSize_ = usable + page;
    mapping_ =
        mmap(nullptr, mappingSize_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping_ == MAP_FAILED) throw std::bad_alloc();
    fence_ = static_cast<unsigned char*>(mapping_) + usable;
    if (mprotect(fence_, page, PROT_NONE) != 0) {
        munmap(mapping_, mappingSize_);
        throw std::bad_alloc();
    }
}

FencedMemory::~FencedMemory() {
    munmap(mapping_, mappingSize_);
}

}  // namespace afterglaze::validator
