/*
 * Encodes rows of straight RGBA into an already open file through OpenImageIO. WriteOiio settles
 * the sample type, channel count and compression from the format and options, describes them to
 * the library, then gives WriteStrips a converter for that sample type. WriteStrips fetches and
 * converts a strip's rows in parallel and passes the strips on from the top down, reusing one
 * buffer. A failure the library reports ends in a CliError with its reason.
 */
#include "cli/stills/oiio_write.h"

#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imageio.h>
#include <OpenImageIO/parallel.h>

#include <algorithm>
#include <vector>

#include "cli/cli_error.h"
#include "cli/frames/sample_scale.h"
#include "cli/stills/half_rows.h"
#include "cli/stills/lane_memory.h"
#include "cli/stills/oiio_setup.h"
#include "cli/stills/still_samples.h"

namespace afterglaze::cli {
namespace {

// Fetches rows one by one on the calling thread and stops at the first alpha that is not the
// depth's maximum; an opaque frame is read to its end.
bool HasTransparency(const StillRows& rows) {
    const uint16_t opaque = uint16_t(MaxChannel(rows.depth));
    std::vector<uint16_t> row(size_t(rows.width) * 4);
    for (int y = 0; y < rows.height; ++y) {
        rows.row(y, row.data());
        for (size_t i = 3; i < row.size(); i += 4) {
            if (row[i] != opaque) return true;
        }
    }
    return false;
}

// The render's samples as an integer format of `fileMax` holds them.
uint32_t ToFile(uint32_t value, int depth, uint32_t fileMax) {
    // Both branches round to nearest: 128 of an 8-bit render becomes (128 * 1023 + 127) / 255 =
    // 514 at 10 bits, and host 32768 becomes 65535 at 16 bits.
    return depth == 16 ? HostToFile(value, fileMax) : (value * fileMax + 127) / 255;
}

void SetMetadata(OIIO::ImageSpec& layout, const StillMetadata& metadata) {
    if (metadata.pixelAspect) layout.attribute("PixelAspectRatio", *metadata.pixelAspect);
    if (metadata.xResolution) layout.attribute("XResolution", *metadata.xResolution);
    if (metadata.yResolution) layout.attribute("YResolution", *metadata.yResolution);
    if (!metadata.resolutionUnit.empty()) {
        layout.attribute("ResolutionUnit", metadata.resolutionUnit);
    }
}

// Rows handed to the library at a time: about 4 MiB of samples in whole blocks of `blockRows`
// (TIFF's strips of 32 rows as OpenImageIO writes them, OpenEXR's compressed blocks), so that
// the library compresses a call's blocks side by side.
int StripRows(size_t rowBytes, int height, int blockRows) {
    constexpr size_t kStripBytes = kStillStripBytes;
    // Rounds down to whole blocks. At 4 MiB and 15360 bytes a row (1920 RGBA pixels of 16 bits)
    // 273 rows fit, which gives 256 in blocks of 32. Very wide rows can give 0, which the clamp
    // raises to one block, or to the height when that is less.
    const int rows = int(kStripBytes / std::max<size_t>(rowBytes, 1)) / blockRows * blockRows;
    return std::clamp(rows, std::min(blockRows, height), std::max(height, 1));
}

constexpr int64_t kRowsATask = 16;

// Converts and writes the rows a strip at a time; convert(row's RGBA, its samples) converts a
// row.
template <typename T, typename Convert>
bool WriteStrips(OIIO::ImageOutput& output, OIIO::TypeDesc type, const StillRows& rows,
                 int channels, int blockRows, bool overBlack, Convert convert) {
    const size_t rowSamples = size_t(rows.width) * channels;
    const int stripRows = StripRows(rowSamples * sizeof(T), rows.height, blockRows);
    // T must have the size of a sample of `type`, since the library reads this buffer by `type`.
    // The last strip may fill only part of it.
    std::vector<T> strip(rowSamples * size_t(stripRows));
    for (int begin = 0; begin < rows.height; begin += stripRows) {
        const int end = std::min(rows.height, begin + stripRows);
        // The strip's rows are converted side by side on the library's pool (none on one
        // thread), each from a row of its own.
        OIIO::parallel_for_chunked(begin, end, kRowsATask, [&](int64_t first, int64_t last) {
            std::vector<uint16_t> row(size_t(rows.width) * 4);
            for (int64_t y = first; y < last; ++y) {
                rows.row(int(y), row.data());
                if (overBlack) CompositeRowOverBlack(row.data(), size_t(rows.width), rows.depth);
                // Tasks write disjoint rows of the strip, placed by their distance from its first
                // row, so they need no lock.
                convert(row.data(), strip.data() + size_t(y - begin) * rowSamples);
            }
        });
        // The parallel loop has returned by now, so the strip is complete before the library reads
        // it.
        if (!output.write_scanlines(begin, end, 0, type, strip.data())) return false;
    }
    return true;
}

// A row converter from convert(pixel's RGBA, channel), which gives a sample.
template <typename T, typename Convert>
auto ForEachSample(int width, int channels, Convert convert) {
    // Captures by value, because the converter is used after this call has returned. With 3
    // channels alpha is stepped over: pixels lie 4 samples apart in `row` and 3 in `out`.
    return [=](const uint16_t* row, T* out) {
        for (int x = 0; x < width; ++x) {
            const uint16_t* pixel = row + size_t(x) * 4;
            for (int c = 0; c < channels; ++c) *out++ = convert(pixel, c);
        }
    };
}

}  // namespace

void WriteOiio(const StillRows& rows, std::FILE* file, const std::string& name,
               const StillFormat& format, const StillWriteOptions& options) {
    SetUpOpenImageIo();
    // Checked before the output is created, so a refused frame writes nothing to `file`. With
    // noAlpha the scan is skipped.
    if (format.alpha == StoredAlpha::None && !options.noAlpha && HasTransparency(rows)) {
        throw CliError(name + ": the frame has transparent pixels, which " +
                       std::string(format.name) +
                       " cannot hold; --no-alpha composites it over black");
    }
    const bool withAlpha = format.alpha != StoredAlpha::None && !options.noAlpha;
    const int channels = withAlpha ? 4 : 3;
    StoredSamples stored = SamplesFor(format, rows.depth, withAlpha);
    if (stored == StoredSamples::Half && options.floatSamples) stored = StoredSamples::Float;
    const int depth = rows.depth;
    const float hostMax = float(MaxChannel(depth));

    const bool floating = stored == StoredSamples::Half || stored == StoredSamples::Float;
    const OIIO::TypeDesc type = stored == StoredSamples::UInt8 ? OIIO::TypeDesc::UINT8
                                : floating                     ? OIIO::TypeDesc::FLOAT
                                                               : OIIO::TypeDesc::UINT16;
    OIIO::ImageSpec layout(rows.width, rows.height, channels,
                           stored == StoredSamples::Half ? OIIO::TypeDesc::HALF : type);
    if (withAlpha) layout.alpha_channel = 3;
    if (stored == StoredSamples::UInt10) layout.attribute("oiio:BitsPerSample", 10);
    // Tells the library that colour is not multiplied by alpha; otherwise it takes samples as
    // associated and would divide alpha out for a format that stores it straight.
    if (format.alpha == StoredAlpha::Straight) layout.attribute("oiio:UnassociatedAlpha", 1);
    layout.attribute("compression", options.compression.empty()
                                        ? std::string(format.compressions.front())
                                        : options.compression);
    SetMetadata(layout, options.metadata);

    auto fail = [&](const std::string& error) {
        throw CliError(name + ": cannot write " + std::string(format.name) + " (" +
                       OpenImageIoError(error, "the library gave no reason") + ")");
    };
    auto output = OIIO::ImageOutput::create(format.oiioName);
    if (!output) fail(OIIO::geterror());
    // Writes through the caller's FILE, which stays the caller's to close. The proxy must stay
    // alive through every write and the close() at the end.
    OIIO::Filesystem::IOFile proxy(file, OIIO::Filesystem::IOProxy::Write);
    if (!output->set_ioproxy(&proxy)) fail(output->geterror());
    if (!output->open(name, layout)) fail(output->geterror());

    const bool overBlack = options.noAlpha;
    const std::string compression = layout.get_string_attribute("compression");
    // A level is cut off before the lookup, so "dwaa:45" is looked up as "dwaa". Blocks of fewer
    // than 32 lines still get strips in multiples of 32 rows.
    const int blockRows =
        format.oiioName == "openexr"
            ? std::max(32, int(ExrBlockLines(compression.substr(0, compression.find(':')))))
            : 32;
    const int width = rows.width;
    bool written = false;
    if (stored == StoredSamples::UInt8) {
        written = WriteStrips<uint8_t>(
            *output, type, rows, channels, blockRows, overBlack,
            ForEachSample<uint8_t>(width, channels, [depth](const uint16_t* pixel, int c) {
                return uint8_t(depth == 16 ? Host16To8(pixel[c]) : pixel[c]);
            }));
    } else if (!floating) {
        const uint32_t fileMax = stored == StoredSamples::UInt10 ? MaxOfBits(10) : 65535;
        // The library takes 10-bit samples scaled to 16 bits and scales them back.
        written = WriteStrips<uint16_t>(
            *output, type, rows, channels, blockRows, overBlack,
            ForEachSample<uint16_t>(width, channels, [=](const uint16_t* pixel, int c) {
                // An 8-bit 128 becomes 514 of 1023 and is handed over as 32928, which scales back
                // to 514. With fileMax 65535 Scale16 changes nothing.
                return Scale16(ToFile(pixel[c], depth, fileMax), fileMax);
            }));
    } else if (stored == StoredSamples::Half) {
        // Halves made here, as OpenEXR rounds floats to them, rather than through floats.
        const bool premultiply = withAlpha && format.alpha == StoredAlpha::Associated;
        written = WriteStrips<uint16_t>(
            *output, OIIO::TypeDesc::HALF, rows, channels, blockRows, overBlack,
            [=](const uint16_t* row, uint16_t* out) {
                // Four channels convert as a whole row, three pixel by pixel; premultiply is false
                // for three, since it needs withAlpha.
                if (channels == 4)
                    return HostRgbaToHalf(row, size_t(width), premultiply, hostMax, out);
                for (int x = 0; x < width; ++x) {
                    HostPixelToHalf(row + size_t(x) * 4, channels, premultiply, hostMax,
                                    out + size_t(x) * channels);
                }
            });
    } else {
        const bool premultiply = withAlpha && format.alpha == StoredAlpha::Associated;
        written = WriteStrips<float>(
            *output, type, rows, channels, blockRows, overBlack,
            ForEachSample<float>(width, channels, [=](const uint16_t* pixel, int c) {
                // Alpha itself is never multiplied: host red 16384 with alpha 16384 is stored as
                // 0.5 * 0.5 = 0.25, beside alpha 0.5.
                const float value = float(pixel[c]) / hostMax;
                return premultiply && c < 3 ? value * (float(pixel[3]) / hostMax) : value;
            }));
    }
    // close() runs only when all strips were written, so a write's own error is the one reported.
    // Its result counts too, since the library may still be finishing the file there.
    if (!written || !output->close()) fail(output->geterror());
}

int64_t OiioWriterBytes(const StillFormat& format, const StillWriteOptions& options, int64_t width,
                        int64_t pixels) {
    // The same default as in WriteOiio, so that the estimate is for the compression the writer
    // uses.
    const std::string compression = options.compression.empty()
                                        ? std::string(format.compressions.front())
                                        : options.compression;
    return OiioLaneBytes(format.oiioName, compression, width, pixels);
}

void WriteOiio(const Image& image, std::FILE* file, const std::string& name,
               const StillFormat& format, const StillWriteOptions& options) {
    // Holds `image` by reference, which is enough because the rows are used up before this call
    // returns.
    const StillRows rows{image.width, image.height, image.depth, [&](int y, uint16_t* rgba) {
                             const uint16_t* from = image.Pixel(0, y);
                             std::copy(from, from + size_t(image.width) * 4, rgba);
                         }};
    WriteOiio(rows, file, name, format, options);
}

}  // namespace afterglaze::cli
