#include "cli/png/png_memory.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace afterglaze::cli {
namespace {

// Each block starts with its size, padded to keep the caller's memory aligned for any type.
constexpr std::size_t kHeader = alignof(std::max_align_t);

}  // namespace

PngMemoryPool::~PngMemoryPool() {
    for (const Block& block : free_) std::free(block.memory);
}

void* PngMemoryPool::Take(std::size_t size) {
    for (std::size_t i = 0; i < free_.size(); ++i) {
        if (free_[i].size == size) {
            void* memory = free_[i].memory;
            free_[i] = free_.back();
            free_.pop_back();
            return static_cast<char*>(memory) + kHeader;
        }
    }
    void* memory = std::malloc(kHeader + size);
    if (!memory) return nullptr;
    // Room for this block to come back without the list growing then: libpng cannot take an
    // exception, so Give must not throw.
    try {
        free_.reserve(systemAllocations_ + 1);
    } catch (const std::bad_alloc&) {
        std::free(memory);
        return nullptr;
    }
    ++systemAllocations_;
    std::memcpy(memory, &size, sizeof size);
    return static_cast<char*>(memory) + kHeader;
}

void PngMemoryPool::Give(void* block) {
    void* memory = static_cast<char*>(block) - kHeader;
    std::size_t size;
    std::memcpy(&size, memory, sizeof size);
    free_.push_back({size, memory});
}

png_voidp PngMemoryPool::Allocate(png_structp png, png_alloc_size_t size) {
    return static_cast<PngMemoryPool*>(png_get_mem_ptr(png))->Take(size);
}

void PngMemoryPool::Release(png_structp png, png_voidp block) {
    if (block) static_cast<PngMemoryPool*>(png_get_mem_ptr(png))->Give(block);
}

}  // namespace afterglaze::cli
