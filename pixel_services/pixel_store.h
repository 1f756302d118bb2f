// Pixel memory for one world, laid out as a real host lays it out: rows may be padded beyond
// the pixel row, and the memory is not cleared. Guard bytes sit before the first row, after the
// last row and in every row's padding, so that any write outside the world can be detected.
#pragma once

#include <cstddef>
#include <vector>

#include "hostapi/pf_effect_api.h"

namespace afterglaze::pixels {

enum class PixelDepth { Bits8, Bits16 };

// Padded rows end at least kRowPadding bytes past the last pixel, rounded up to 16 bytes;
// tight rows end at the last pixel.
enum class RowLayout { Padded, Tight };
inline constexpr A_long kRowPadding = 32;

// What a world holds before anyone writes it: a pixel no effect would produce by accident.
inline constexpr PF_Pixel8 kFreshPixel8{0xDE, 0xAD, 0xBE, 0xEF};
inline constexpr PF_Pixel16 kFreshPixel16{0x7EAD, 0x0BEE, 0x7ACE, 0x0DAD};  // within 0..32768

inline constexpr unsigned char kGuardByte = 0xFD;
inline constexpr std::size_t kGuardBytes = 64;

// The largest width or height a world may have.
inline constexpr A_long kMaxWorldDimension = 30000;

A_long PixelBytes(PixelDepth depth);
A_long RowBytesFor(A_long width, PixelDepth depth, RowLayout layout);

class PixelStore {
  public:
    // Throws std::invalid_argument for a size outside 0..kMaxWorldDimension and std::bad_alloc
    // when the memory cannot be had.
    PixelStore(A_long width, A_long height, PixelDepth depth, RowLayout layout);

    // A world record over this memory, its extent_hint covering the whole world.
    PF_EffectWorld Describe() const;
    bool GuardsIntact() const;

    A_long width() const { return width_; }
    A_long height() const { return height_; }
    A_long rowbytes() const { return rowbytes_; }
    PixelDepth depth() const { return depth_; }

  private:
    unsigned char* FirstRow() const;

    A_long width_;
    A_long height_;
    PixelDepth depth_;
    A_long rowbytes_;
    // Mutable storage behind a const interface: the world record lends it out for writing.
    mutable std::vector<unsigned char> bytes_;
};

}  // namespace afterglaze::pixels
