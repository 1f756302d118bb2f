#include "cli/image.h"

#include "cli/sample_scale.h"

namespace afterglaze::cli {

Image ConvertDepth(const Image& image, int depth) {
    if (image.depth == depth) return image;
    Image converted(image.width, image.height, depth);
    for (size_t i = 0; i < image.rgba.size(); ++i) {
        converted.rgba[i] = depth == 16 ? Host8To16(image.rgba[i]) : Host16To8(image.rgba[i]);
    }
    return converted;
}

}  // namespace afterglaze::cli
