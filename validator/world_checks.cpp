/*
 * Reads and compares the pixels of effect worlds, at 8 or 16 bits per channel, and describes the
 * first one that breaks a rule. Output is filled with a marker before a render; afterwards a pixel
 * still holding it counts as unwritten. The searches go row by row from the top left and stop at
 * the first hit, and they reach pixels through one address helper, so row padding is never looked
 * at.
 */
#include "validator/world_checks.h"

#include <cstring>

#include "pixel_services/world_access.h"

namespace afterglaze::validator {
namespace {

using pixels::IsDeep;
using pixels::PixelSize;

// Rows are rowbytes apart, which may be more than the pixels take up. The product is made in 64
// bits so that a large world can't overflow a 32-bit int.
const unsigned char* Pixel(const PF_EffectWorld& world, A_long x, A_long y) {
    return reinterpret_cast<const unsigned char*>(world.data) + int64_t{y} * world.rowbytes +
           x * PixelSize(world);
}

std::string Channels(const PF_EffectWorld& world, A_long x, A_long y) {
    std::string text = "(";
    for (int c = 0; c < 4; ++c) {
        unsigned value;
        if (IsDeep(world)) {
            A_u_short channel;
            // Channels are two bytes each, so channel 2 starts at byte 4 of the pixel. memcpy
            // reads them without assuming the address is aligned.
            std::memcpy(&channel, Pixel(world, x, y) + 2 * c, 2);
            value = channel;
        } else {
            value = Pixel(world, x, y)[c];
        }
        text += (c ? ", " : "") + std::to_string(value);
    }
    return text + ")";
}

std::string At(A_long x, A_long y) {
    return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

const void* Marker(const PF_EffectWorld& world) {
    return IsDeep(world) ? static_cast<const void*>(&kOutputMarker16)
                         : static_cast<const void*>(&kOutputMarker8);
}

bool HoldsMarker(const PF_EffectWorld& world, A_long x, A_long y) {
    return std::memcmp(Pixel(world, x, y), Marker(world), PixelSize(world)) == 0;
}

}  // namespace

void FillWithMarker(pixels::Image& output) {
    if (output.depth() == pixels::PixelDepth::Bits16) {
        output.Fill(kOutputMarker16);
    } else {
        output.Fill(kOutputMarker8);
    }
}

std::vector<unsigned char> PixelBytes(const PF_EffectWorld& world) {
    // Must come before the sizes are worked out: a negative width or height would turn into a huge
    // std::size_t.
    if (world.width <= 0 || world.height <= 0) return {};
    const std::size_t row = world.width * PixelSize(world);
    std::vector<unsigned char> bytes(row * world.height);
    for (A_long y = 0; y < world.height; ++y) {
        std::memcpy(bytes.data() + y * row, Pixel(world, 0, y), row);
    }
    return bytes;
}

// rowbytes is left out on purpose of the comparison: worlds of one shape may be padded
// differently, and the pixel searches allow for that.
bool SameShape(const PF_EffectWorld& a, const PF_EffectWorld& b) {
    return a.width == b.width && a.height == b.height && IsDeep(a) == IsDeep(b);
}

std::optional<std::string> FirstDifference(const PF_EffectWorld& output,
                                           const PF_EffectWorld& accum) {
    for (A_long y = 0; y < output.height; ++y) {
        for (A_long x = 0; x < output.width; ++x) {
            if (std::memcmp(Pixel(output, x, y), Pixel(accum, x, y), PixelSize(output)) == 0) {
                continue;
            }
            // Asked only once the pixels differ, so an 8-bit render whose right result happens to
            // equal the marker is not reported.
            if (HoldsMarker(output, x, y)) return "output " + At(x, y) + " was never written";
            return "output " + At(x, y) + " is " + Channels(output, x, y) +
                   " but the accumulation image holds " + Channels(accum, x, y);
        }
    }
    return std::nullopt;
}

std::optional<std::string> FirstOverwritten(const PF_EffectWorld& output) {
    for (A_long y = 0; y < output.height; ++y) {
        for (A_long x = 0; x < output.width; ++x) {
            if (!HoldsMarker(output, x, y)) {
                return "output " + At(x, y) + " was written with " + Channels(output, x, y);
            }
        }
    }
    return std::nullopt;
}

std::optional<std::string> FirstOutOfRange(const PF_EffectWorld& world) {
    if (!IsDeep(world)) return std::nullopt;
    for (A_long y = 0; y < world.height; ++y) {
        for (A_long x = 0; x < world.width; ++x) {
            for (int c = 0; c < 4; ++c) {
                A_u_short channel;
                std::memcpy(&channel, Pixel(world, x, y) + 2 * c, 2);
                // 32768 itself is allowed and 32769 is not. The 16-bit marker, 0xF00D or 61453, is
                // above the limit too, so a pixel left unwritten is also reported here.
                if (channel > PF_MAX_CHAN16) {
                    return At(x, y) + " is " + Channels(world, x, y) + ", above 32768";
                }
            }
        }
    }
    return std::nullopt;
}

}  // namespace afterglaze::validator
