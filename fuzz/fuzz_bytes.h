// A fuzzer's input read as a stream of choices. Past its end every choice is 0, so that any
// input, however short, means something.
#pragma once

#include <cstddef>
#include <cstdint>

namespace afterglaze::fuzz {

class FuzzBytes {
  public:
    FuzzBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool exhausted() const { return next_ >= size_; }

    uint8_t Byte() { return exhausted() ? 0 : data_[next_++]; }

    // A number from 0 to bound - 1, from as few bytes as the bound needs.
    uint32_t Below(uint32_t bound) {
        if (bound <= 1) return 0;
        uint64_t value = 0;
        for (uint64_t reach = 1; reach < bound; reach <<= 8) value = value << 8 | Byte();
        return static_cast<uint32_t>(value % bound);
    }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t next_ = 0;
};

}  // namespace afterglaze::fuzz
