// Memory for libpng and, through it, zlib: blocks given back are kept and handed out again for
// a request of the same size. Reading or writing one frame after another makes the same
// requests each time, so from the second frame on nothing is taken from the system.
#pragma once

#include <png.h>

#include <cstddef>
#include <vector>

namespace afterglaze::cli {

class PngMemoryPool {
  public:
    PngMemoryPool() = default;
    ~PngMemoryPool();
    PngMemoryPool(const PngMemoryPool&) = delete;
    PngMemoryPool& operator=(const PngMemoryPool&) = delete;

    // For png_create_read_struct_2 and png_create_write_struct_2, with the pool as mem_ptr.
    static png_voidp Allocate(png_structp png, png_alloc_size_t size);
    static void Release(png_structp png, png_voidp block);

  private:
    struct Block {
        std::size_t size;
        void* memory;
    };
    void* Take(std::size_t size);
    void Give(void* memory);

    std::vector<Block> free_;
    std::size_t systemAllocations_ = 0;  // blocks taken from the system, the most free_ holds
};

}  // namespace afterglaze::cli
