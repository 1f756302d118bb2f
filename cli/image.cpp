/*
 * Moves pixels between three layouts: the tool's Image, host worlds and raw RGBA bytes. The copies
 * go pixel by pixel, mapping RGBA to the host's alpha-first order or back, and samples pass
 * through ToDepth where the two sides may differ in depth. Raw 16-bit samples are also rescaled
 * between the file's range and the host's. WorldBuffer supplies a world over its own memory.
 */
#include "cli/image.h"

#include "cli/sample_scale.h"
#include "reference_host/world_access.h"

namespace afterglaze::cli {
namespace {

// Equal depths must return early, as the choice below looks only at the target: a 16-bit sample
// going to 16 would otherwise be widened as if it held 8 bits.
uint16_t ToDepth(uint16_t value, int from, int to) {
    if (from == to) return value;
    return to == 16 ? Host8To16(value) : Host16To8(value);
}

}  // namespace

Image ConvertDepth(const Image& image, int depth) {
    if (image.depth == depth) return image;
    Image converted(image.width, image.height, depth);
    for (size_t i = 0; i < image.rgba.size(); ++i) {
        converted.rgba[i] = ToDepth(image.rgba[i], image.depth, depth);
    }
    return converted;
}

void WorldBuffer::Reshape(int width, int height, int depth) {
    const size_t pixelBytes = depth == 16 ? sizeof(PF_Pixel16) : sizeof(PF_Pixel8);
    // The buffer only grows, and bytes already in it are not cleared, so old pixel data remains
    // until the world is written.
    if (bytes_.size() < size_t(width) * height * pixelBytes) {
        bytes_.resize(size_t(width) * height * pixelBytes);
    }
    world_.world_flags = PF_WorldFlag_WRITEABLE | (depth == 16 ? PF_WorldFlag_DEEP : 0);
    // Set again on each call because a resize may move the bytes.
    world_.data = reinterpret_cast<PF_PixelPtr>(bytes_.data());
    // Rows have no padding: 100 pixels at 16 bits per channel take 800 bytes.
    world_.rowbytes = A_long(width * pixelBytes);
    world_.width = width;
    world_.height = height;
    world_.extent_hint = {0, 0, width, height};
}

// The host's pixels are alpha, red, green, blue; pictures' red, green, blue, alpha.
void CopyImageToWorld(const Image& image, PF_EffectWorld& world) {
    const int depth = refhost::IsDeep(world) ? 16 : 8;
    // The image's size bounds the loops, so the world must be at least as large.
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const uint16_t* p = image.Pixel(x, y);
            auto at = [&](int c) { return ToDepth(p[c], image.depth, depth); };
            if (depth == 16) {
                *refhost::PixelAt<PF_Pixel16>(world, x, y) = {at(3), at(0), at(1), at(2)};
            } else {
                *refhost::PixelAt<PF_Pixel8>(world, x, y) = {A_u_char(at(3)), A_u_char(at(0)),
                                                             A_u_char(at(1)), A_u_char(at(2))};
            }
        }
    }
}

Image ImageFromWorld(const PF_EffectWorld& world) {
    const int depth = refhost::IsDeep(world) ? 16 : 8;
    Image image(world.width, world.height, depth);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            uint16_t* p = image.Pixel(x, y);
            if (depth == 16) {
                const PF_Pixel16& q = *refhost::PixelAt<PF_Pixel16>(world, x, y);
                p[0] = q.red, p[1] = q.green, p[2] = q.blue, p[3] = q.alpha;
            } else {
                const PF_Pixel8& q = *refhost::PixelAt<PF_Pixel8>(world, x, y);
                p[0] = q.red, p[1] = q.green, p[2] = q.blue, p[3] = q.alpha;
            }
        }
    }
    return image;
}

// raw must hold width * height * 4 samples, taking the size from the world; the pointer runs
// straight through them from row to row.
void CopyRawRgbaToWorld(const uint8_t* raw, int rawDepth, PF_EffectWorld& world) {
    const bool deep = refhost::IsDeep(world);
    for (int y = 0; y < world.height; ++y) {
        for (int x = 0; x < world.width; ++x) {
            uint16_t rgba[4];
            for (int c = 0; c < 4; ++c) {
                // Low byte first: 0x34, 0x12 reads as 0x1234. The value goes to the host's range
                // before ToDepth, which works on host values.
                rgba[c] = rawDepth == 16 ? FileToHost16(raw[0] | raw[1] << 8) : raw[0];
                rgba[c] = ToDepth(rgba[c], rawDepth, deep ? 16 : 8);
                raw += rawDepth / 8;
            }
            if (deep) {
                *refhost::PixelAt<PF_Pixel16>(world, x, y) = {rgba[3], rgba[0], rgba[1], rgba[2]};
            } else {
                *refhost::PixelAt<PF_Pixel8>(world, x, y) = {A_u_char(rgba[3]), A_u_char(rgba[0]),
                                                             A_u_char(rgba[1]), A_u_char(rgba[2])};
            }
        }
    }
}

// A pixel takes 8 bytes of raw from a deep world and 4 from an 8-bit one; the caller provides room
// for width * height of them.
void CopyWorldToRawRgba(const PF_EffectWorld& world, uint8_t* raw) {
    const bool deep = refhost::IsDeep(world);
    for (int y = 0; y < world.height; ++y) {
        for (int x = 0; x < world.width; ++x) {
            if (deep) {
                const PF_Pixel16& p = *refhost::PixelAt<PF_Pixel16>(world, x, y);
                for (uint16_t sample : {p.red, p.green, p.blue, p.alpha}) {
                    const uint16_t file = HostToFile16(sample);
                    *raw++ = uint8_t(file);
                    *raw++ = uint8_t(file >> 8);
                }
            } else {
                const PF_Pixel8& p = *refhost::PixelAt<PF_Pixel8>(world, x, y);
                for (uint8_t sample : {p.red, p.green, p.blue, p.alpha}) *raw++ = sample;
            }
        }
    }
}

}  // namespace afterglaze::cli
