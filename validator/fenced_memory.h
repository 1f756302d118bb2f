// Memory that ends where a page begins that can be neither read nor written, so that the first
// access past its end faults at once, in any build and under Wine too.
#pragma once

#include <cstddef>

namespace afterglaze::validator {

class FencedMemory {
  public:
    // Throws std::bad_alloc when the memory cannot be had.
    explicit FencedMemory(std::size_t size);
    ~FencedMemory();
    FencedMemory(const FencedMemory&) = delete;
    FencedMemory& operator=(const FencedMemory&) = delete;

    // The first of size bytes; aligned as the size allows, the end being page-aligned.
    unsigned char* data() const { return fence_ - size_; }
    std::size_t size() const { return size_; }

  private:
    void* mapping_;
    std::size_t mappingSize_;
    unsigned char* fence_;
    std::size_t size_;
};

}  // namespace afterglaze::validator
