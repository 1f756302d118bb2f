/*
 * Moves pictures between the tool's RGBA samples and host worlds, and lays a host world over a
 * plain byte buffer. CopyImageToWorld converts to whatever depth the world has, while
 * ImageFromWorld keeps the world's depth, so a caller that wants another one applies ConvertDepth
 * afterwards. Both conversions go through ToDepth, one sample at a time.
 */
#include "cli/frames/image.h"

#include "cli/frames/sample_scale.h"
#include "pixel_services/world_access.h"

namespace afterglaze::cli {
namespace {

// With only 8 and 16 in use, once the depths differ `to` alone gives the direction.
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
    // The buffer only grows. The size_t cast comes first so that the product is not computed in
    // int: 1920x1080 at 16 bits needs 2073600 * 8 = 16588800 bytes.
    if (bytes_.size() < size_t(width) * height * pixelBytes) {
        bytes_.resize(size_t(width) * height * pixelBytes);
    }
    world_.world_flags = PF_WorldFlag_WRITEABLE | (depth == 16 ? PF_WorldFlag_DEEP : 0);
    // Set on each reshape because resize may have moved the bytes; a data pointer taken from
    // world() earlier may then be stale. Kept bytes are not cleared, so old pixel values can still
    // be there.
    world_.data = reinterpret_cast<PF_PixelPtr>(bytes_.data());
    world_.rowbytes = A_long(width * pixelBytes);
    world_.width = width;
    world_.height = height;
    world_.extent_hint = {0, 0, width, height};
}

// The host's pixels are alpha, red, green, blue; pictures' red, green, blue, alpha.
void CopyImageToWorld(const Image& image, PF_EffectWorld& world) {
    // The world's own flag picks the pixel type to write. The loops run over the image's size, so
    // the world must be at least as wide and as high.
    const int depth = pixels::IsDeep(world) ? 16 : 8;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const uint16_t* p = image.Pixel(x, y);
            auto at = [&](int c) { return ToDepth(p[c], image.depth, depth); };
            if (depth == 16) {
                *pixels::PixelAt<PF_Pixel16>(world, x, y) = {at(3), at(0), at(1), at(2)};
            } else {
                *pixels::PixelAt<PF_Pixel8>(world, x, y) = {A_u_char(at(3)), A_u_char(at(0)),
                                                            A_u_char(at(1)), A_u_char(at(2))};
            }
        }
    }
}

Image ImageFromWorld(const PF_EffectWorld& world) {
    const int depth = pixels::IsDeep(world) ? 16 : 8;
    Image image(world.width, world.height, depth);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            uint16_t* p = image.Pixel(x, y);
            if (depth == 16) {
                const PF_Pixel16& q = *pixels::PixelAt<PF_Pixel16>(world, x, y);
                p[0] = q.red, p[1] = q.green, p[2] = q.blue, p[3] = q.alpha;
            } else {
                // 8-bit samples are widened to uint16_t without scaling: 255 stays 255, as an
                // Image of depth 8 expects.
                const PF_Pixel8& q = *pixels::PixelAt<PF_Pixel8>(world, x, y);
                p[0] = q.red, p[1] = q.green, p[2] = q.blue, p[3] = q.alpha;
            }
        }
    }
    return image;
}

}  // namespace afterglaze::cli
