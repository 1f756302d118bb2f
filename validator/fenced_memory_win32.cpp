/*
 * Commits whole pages plus one and takes all access from the last, so a block counted back from it
 * ends exactly at the fence.
 */
#include <windows.h>

#include <new>

#include "validator/fenced_memory.h"

namespace afterglaze::validator {

FencedMemory::FencedMemory(std::size_t size) : size_(size) {
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    const std::size_t page = system.dwPageSize;
    const std::size_t usable = (size + page - 1) / page * page;
    mappingSize_ = usable + page;
    mapping_ = VirtualAlloc(nullptr, mappingSize_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (mapping_ == nullptr) throw std::bad_alloc();
    fence_ = static_cast<unsigned char*>(mapping_) + usable;
    DWORD previous;
    if (!VirtualProtect(fence_, page, PAGE_NOACCESS, &previous)) {
        // The destructor does not run when the constructor throws, so the pages are released here.
        VirtualFree(mapping_, 0, MEM_RELEASE);
        throw std::bad_alloc();
    }
}

FencedMemory::~FencedMemory() {
    VirtualFree(mapping_, 0, MEM_RELEASE);
}

}  // namespace afterglaze::validator
