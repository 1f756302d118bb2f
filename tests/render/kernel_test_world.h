// An in-memory world for the kernel tests, over storage of its own: guard bytes before and after
// the image and optional padding after every row all hold a marker, so a test can tell whether
// a kernel wrote anything outside the pixels. Rows may run bottom-up (negative rowbytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "hostapi/pf_effect_api.h"

namespace afterglaze::testing {

struct WorldLayout {
    A_long width = 1;
    A_long height = 1;
    A_long padBytes = 0;    // after each row's last pixel
    bool bottomUp = false;  // row 0 last in memory, rowbytes negative
    size_t offset = 0;      // bytes between the leading guard and the image
};

template <typename Pixel>
class TestWorld {
  public:
    static constexpr size_t kGuardBytes = 64;

    TestWorld(const WorldLayout& layout, uint8_t marker) : layout_(layout) {
        const size_t imageBytes = static_cast<size_t>(Rows()) * static_cast<size_t>(RowBytes());
        storage_.assign(kGuardBytes + layout.offset + imageBytes + kGuardBytes, marker);
        imageStart_ = kGuardBytes + layout.offset;
    }

    TestWorld(const TestWorld& other) = default;
    TestWorld& operator=(const TestWorld& other) = default;

    // The world as a kernel sees it; valid until this object is copied over or destroyed.
    PF_EffectWorld& world() {
        world_ = PF_EffectWorld{};
        world_.width = layout_.width;
        world_.height = layout_.height;
        world_.world_flags = sizeof(Pixel) == sizeof(PF_Pixel16) ? PF_WorldFlag_DEEP : 0;
        world_.rowbytes = layout_.bottomUp ? -RowBytes() : RowBytes();
        const size_t row0 = layout_.height > 0 ? RowStart(0) : imageStart_;
        world_.data = reinterpret_cast<PF_PixelPtr>(storage_.data() + row0);
        return world_;
    }

    A_long width() const { return layout_.width; }
    A_long height() const { return layout_.height; }

    Pixel at(A_long x, A_long y) const {
        Pixel p;
        std::memcpy(&p, storage_.data() + PixelOffset(x, y), sizeof p);
        return p;
    }
    void set(A_long x, A_long y, const Pixel& p) {
        std::memcpy(storage_.data() + PixelOffset(x, y), &p, sizeof p);
    }
    void fill(const Pixel& p) {
        for (A_long y = 0; y < layout_.height; ++y) {
            for (A_long x = 0; x < layout_.width; ++x) set(x, y, p);
        }
    }

    // Row-major copy of the pixels, for comparing worlds of different layouts.
    std::vector<Pixel> pixels() const {
        std::vector<Pixel> result(static_cast<size_t>(Rows()) * static_cast<size_t>(Columns()));
        for (A_long y = 0; y < Rows(); ++y) {
            std::memcpy(result.data() + static_cast<size_t>(y) * Columns(),
                        storage_.data() + RowStart(y), Columns() * sizeof(Pixel));
        }
        return result;
    }

    // Every byte outside the pixels (guards, offset, row padding) still holds the marker.
    bool marginsHold(uint8_t marker) const {
        const auto holds = [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i) {
                if (storage_[i] != marker) return false;
            }
            return true;
        };
        // Row slots lie in memory order from imageStart_, whichever way the rows run.
        size_t gapStart = 0;
        for (A_long slot = 0; slot < Rows(); ++slot) {
            const size_t start = imageStart_ + static_cast<size_t>(slot) * RowBytes();
            if (!holds(gapStart, start)) return false;
            gapStart = start + Columns() * sizeof(Pixel);
        }
        return holds(gapStart, storage_.size());
    }

    const std::vector<uint8_t>& bytes() const { return storage_; }

  private:
    A_long Rows() const { return layout_.height > 0 ? layout_.height : 0; }
    A_long Columns() const { return layout_.width > 0 ? layout_.width : 0; }
    A_long RowBytes() const {
        return Columns() * static_cast<A_long>(sizeof(Pixel)) + layout_.padBytes;
    }
    size_t RowStart(A_long y) const {
        const A_long slot = layout_.bottomUp ? layout_.height - 1 - y : y;
        return imageStart_ + static_cast<size_t>(slot) * static_cast<size_t>(RowBytes());
    }
    size_t PixelOffset(A_long x, A_long y) const { return RowStart(y) + x * sizeof(Pixel); }

    WorldLayout layout_;
    std::vector<uint8_t> storage_;
    size_t imageStart_ = 0;
    PF_EffectWorld world_{};
};

}  // namespace afterglaze::testing
