/*
 * Turns a render's RGBA samples into the type and range the chosen format stores, then has
 * OpenImageIO encode them into a file the caller has opened. WriteOiio first refuses transparency
 * the format cannot keep, then picks the sample type with SamplesFor and fills one of three
 * buffers through Samples. The layout it builds next describes the file, while the buffer's own
 * type goes to write_image, so the two may differ. A failure at any library step becomes a
 * CliError carrying the library's reason.
 */
#include "cli/stills/oiio_write.h"

#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imageio.h>

#include <algorithm>
#include <vector>

#include "cli/cli_error.h"
#include "cli/sample_scale.h"
#include "cli/stills/oiio_setup.h"
#include "cli/stills/still_samples.h"

namespace afterglaze::cli {
namespace {

// Looks at every fourth value, the alphas, and stops at the first below or otherwise unequal to
// full for the image's depth.
bool HasTransparency(const Image& image) {
    const uint16_t opaque = uint16_t(MaxChannel(image.depth));
    for (size_t i = 3; i < image.rgba.size(); i += 4) {
        if (image.rgba[i] != opaque) return true;
    }
    return false;
}

// The render's samples as an integer format of `fileMax` holds them.
uint32_t ToFile(uint32_t value, int depth, uint32_t fileMax) {
    // Adding 127 before dividing by 255 rounds to nearest: an 8-bit 128 in a 10-bit file is (128 *
    // 1023 + 127) / 255 = 514.
    return depth == 16 ? HostToFile(value, fileMax) : (value * fileMax + 127) / 255;
}

// The source always steps four values per pixel, the result `channels`, so three channels leave
// alpha out. `convert` gets the whole pixel rather than one sample, because premultiplying a
// colour needs its alpha too.
template <typename T, typename Convert>
std::vector<T> Samples(const Image& image, int channels, Convert convert) {
    // The cast comes first so that the product is computed in size_t, not int.
    std::vector<T> samples(size_t(image.width) * image.height * channels);
    for (size_t p = 0, n = size_t(image.width) * image.height; p < n; ++p) {
        const uint16_t* pixel = &image.rgba[p * 4];
        for (int c = 0; c < channels; ++c) samples[p * channels + c] = convert(pixel, c);
    }
    return samples;
}

// Values the input did not have are left unset, so no made-up resolution or aspect is passed on.
void SetMetadata(OIIO::ImageSpec& layout, const StillMetadata& metadata) {
    if (metadata.pixelAspect) layout.attribute("PixelAspectRatio", *metadata.pixelAspect);
    if (metadata.xResolution) layout.attribute("XResolution", *metadata.xResolution);
    if (metadata.yResolution) layout.attribute("YResolution", *metadata.yResolution);
    if (!metadata.resolutionUnit.empty()) {
        layout.attribute("ResolutionUnit", metadata.resolutionUnit);
    }
}

}  // namespace

void WriteOiio(const Image& image, std::FILE* file, const std::string& name,
               const StillFormat& format, const StillWriteOptions& options) {
    SetUpOpenImageIo();
    // Checked before any conversion or output, so a refused frame writes nothing to the file. The
    // pixel scan comes last in the condition and is skipped when the format holds alpha or noAlpha
    // is set.
    if (format.alpha == StoredAlpha::None && !options.noAlpha && HasTransparency(image)) {
        throw CliError(name + ": the frame has transparent pixels, which " +
                       std::string(format.name) +
                       " cannot hold; --no-alpha composites it over black");
    }
    const bool withAlpha = format.alpha != StoredAlpha::None && !options.noAlpha;
    const int channels = withAlpha ? 4 : 3;
    const StoredSamples stored = SamplesFor(format, image.depth, withAlpha);
    const int depth = image.depth;
    const float hostMax = float(MaxChannel(depth));

    OIIO::ImageSpec layout;
    std::vector<uint8_t> bytes;
    std::vector<uint16_t> words;
    std::vector<float> floats;
    // Points into whichever vector the switch fills; the vectors are declared outside it so that
    // the samples still exist at write_image.
    const void* data = nullptr;
    OIIO::TypeDesc type;
    switch (stored) {
        case StoredSamples::UInt8:
            type = OIIO::TypeDesc::UINT8;
            bytes = Samples<uint8_t>(image, channels, [depth](const uint16_t* pixel, int c) {
                return uint8_t(depth == 16 ? Host16To8(pixel[c]) : pixel[c]);
            });
            data = bytes.data();
            break;
        case StoredSamples::UInt10:
        case StoredSamples::UInt16: {
            type = OIIO::TypeDesc::UINT16;
            const uint32_t fileMax = stored == StoredSamples::UInt10 ? MaxOfBits(10) : 65535;
            // The library takes 10-bit samples scaled to 16 bits and scales them back.
            words = Samples<uint16_t>(image, channels, [&](const uint16_t* pixel, int c) {
                // Continuing the 8-bit 128: ToFile gives 514, and Scale16 gives (514 * 65535 +
                // 511) / 1023 = 32928. With a fileMax of 65535 the scaling leaves the value as it
                // is.
                return Scale16(ToFile(pixel[c], depth, fileMax), fileMax);
            });
            data = words.data();
            break;
        }
        case StoredSamples::Half:
            type = OIIO::TypeDesc::FLOAT;
            floats = Samples<float>(image, channels, [&](const uint16_t* pixel, int c) {
                const float value = float(pixel[c]) / hostMax;
                // Only colour is multiplied, never alpha itself. At 8 bits, red 200 with alpha 128
                // becomes 200/255 * 128/255, about 0.394.
                const bool premultiply =
                    withAlpha && format.alpha == StoredAlpha::Associated && c < 3;
                return premultiply ? value * (float(pixel[3]) / hostMax) : value;
            });
            data = floats.data();
            break;
    }
    // For Half the file's type is HALF but the buffer holds floats; the library converts them
    // while writing.
    layout = OIIO::ImageSpec(image.width, image.height, channels,
                             stored == StoredSamples::Half ? OIIO::TypeDesc::HALF : type);
    if (withAlpha) layout.alpha_channel = 3;
    if (stored == StoredSamples::UInt10) layout.attribute("oiio:BitsPerSample", 10);
    // OpenImageIO takes alpha as associated unless told otherwise; this marks the colour as not
    // multiplied.
    if (format.alpha == StoredAlpha::Straight) layout.attribute("oiio:UnassociatedAlpha", 1);
    layout.attribute("compression", options.compression.empty()
                                        ? std::string(format.compressions.front())
                                        : options.compression);
    SetMetadata(layout, options.metadata);

    // Throws on every call, so the code after a failed check is not reached. A failed create
    // leaves no object to ask, so its reason comes from the library's global error.
    auto fail = [&](const std::string& error) {
        throw CliError(name + ": cannot write " + std::string(format.name) + " (" +
                       OpenImageIoError(error, "the library gave no reason") + ")");
    };
    auto output = OIIO::ImageOutput::create(format.oiioName);
    if (!output) fail(OIIO::geterror());
    OIIO::Filesystem::IOFile proxy(file, OIIO::Filesystem::IOProxy::Write);
    if (!output->set_ioproxy(&proxy)) fail(output->geterror());
    // Stops at the first call that fails, so the error reported belongs to that step. Closing is
    // checked as well, since an encoder may still write data then.
    if (!output->open(name, layout) || !output->write_image(type, data) || !output->close()) {
        fail(output->geterror());
    }
}

}  // namespace afterglaze::cli
