/*
 * Moves pixels between still image files and host worlds, choosing the codec by the file's
 * extension. PNG goes through the decoder or encoder that the reader or writer object keeps; every
 * other format goes through Stills(), which exchanges rows of straight RGBA through callbacks. On
 * reading, the header comes first, because the frame must have its size before rows can land in
 * it. On writing, both routes end in an atomic file write that can keep the replaced file aside.
 */
#include "cli/frames/still_io.h"

#include <cmath>

#include "cli/cli_error.h"
#include "cli/frames/atomic_write.h"
#include "cli/frames/image.h"
#include "cli/frames/sample_scale.h"
#include "cli/stills/still_format.h"
#include "cli/stills/still_samples.h"
#include "cli/stills/stills_loader.h"

namespace afterglaze::cli {
namespace {

// An unknown extension gives a null format and counts as not PNG, so reading such a file is left
// to Stills().
bool IsPng(const std::filesystem::path& path) {
    const StillFormat* format = StillFormatFor(path.native());
    return format && format->oiioName == "png";
}

// Any other name, the empty one included, means Fast.
PngCompression PngCompressionNamed(const std::string& name) {
    if (name == "balanced") return PngCompression::Balanced;
    if (name == "small") return PngCompression::Small;
    return PngCompression::Fast;
}

// As --no-alpha asks, and as a video without alpha is written: the colour over black, opaque.
void CompositeOverBlack(Image& image) {
    // The samples lie without gaps between rows, so the whole image is handled as one long row.
    CompositeRowOverBlack(image.rgba.data(), image.rgba.size() / 4, image.depth);
}

// Depth 16 means the host's 0..32768 here, so 8-bit 255 becomes 32768 and 128 becomes 16448, which
// converts back to 128.
uint16_t ToDepth(uint16_t value, int from, int to) {
    if (from == to) return value;
    return to == 16 ? Host8To16(value) : Host16To8(value);
}

// Row y of the world as straight RGBA at the world's depth.
void WorldRow(const PF_EffectWorld& world, int y, uint16_t* rgba) {
    // The samples are widened but not rescaled: an 8-bit world still gives 0..255, so the receiver
    // must be told the depth. rgba needs room for four samples per pixel of the width.
    if (pixels::IsDeep(world)) {
        const PF_Pixel16* pixel = pixels::PixelAt<PF_Pixel16>(world, 0, y);
        for (int x = 0; x < world.width; ++x, ++pixel, rgba += 4) {
            rgba[0] = pixel->red, rgba[1] = pixel->green, rgba[2] = pixel->blue;
            rgba[3] = pixel->alpha;
        }
    } else {
        const PF_Pixel8* pixel = pixels::PixelAt<PF_Pixel8>(world, 0, y);
        for (int x = 0; x < world.width; ++x, ++pixel, rgba += 4) {
            rgba[0] = pixel->red, rgba[1] = pixel->green, rgba[2] = pixel->blue;
            rgba[3] = pixel->alpha;
        }
    }
}

// Straight RGBA at `from` bits into row y of the world, at the world's depth.
void SetWorldRow(PF_EffectWorld& world, int y, const uint16_t* rgba, int from) {
    // The pixel structs begin with alpha, hence rgba[3] comes first in both initialisers.
    if (pixels::IsDeep(world)) {
        PF_Pixel16* pixel = pixels::PixelAt<PF_Pixel16>(world, 0, y);
        for (int x = 0; x < world.width; ++x, ++pixel, rgba += 4) {
            *pixel = {ToDepth(rgba[3], from, 16), ToDepth(rgba[0], from, 16),
                      ToDepth(rgba[1], from, 16), ToDepth(rgba[2], from, 16)};
        }
    } else {
        PF_Pixel8* pixel = pixels::PixelAt<PF_Pixel8>(world, 0, y);
        for (int x = 0; x < world.width; ++x, ++pixel, rgba += 4) {
            *pixel = {A_u_char(ToDepth(rgba[3], from, 8)), A_u_char(ToDepth(rgba[0], from, 8)),
                      A_u_char(ToDepth(rgba[1], from, 8)), A_u_char(ToDepth(rgba[2], from, 8))};
        }
    }
}

}  // namespace

StillHeader StillReader::ReadHeader(const std::filesystem::path& path) {
    if (!IsPng(path)) return Stills().readHeader(path);
    const PngHeader header = png_.Open(path);
    // The decoder holds the file's compressed data and its inflated rows.
    std::error_code ec;
    const int64_t fileBytes = int64_t(std::filesystem::file_size(path, ec));
    // Counts four channels whatever the file holds, plus the filter byte PNG puts before each row:
    // 1920 pixels at 16 bits make 15361 bytes. The 64-bit arithmetic keeps large frames from
    // overflowing.
    const int64_t rowBytes = int64_t(header.width) * 4 * (header.depth / 8) + 1;
    return {header.width, header.height, header.depth,
            (ec ? 0 : fileBytes) + rowBytes * header.height};
}

StillNotes StillReader::Read(const std::filesystem::path& path, HostFrame& frame, int depth) {
    if (IsPng(path)) {
        const PngHeader header = png_.Open(path);
        // Open supplies the size, Reshape makes the world fit it, and only then can the decoder
        // fill the world.
        frame.Reshape(path.native(), header.width, header.height, depth);
        png_.Read(frame.world());
        return {};
    }
    // Set by the header callback and used by the row callback to scale samples, so the header has
    // to arrive before the first row.
    int fileDepth = 8;
    const StillRowReceiver receiver{
        [&](const StillHeader& header) {
            frame.Reshape(path.native(), header.width, header.height, depth);
            fileDepth = header.depth;
        },
        [&](int y, const uint16_t* rgba) { SetWorldRow(frame.world(), y, rgba, fileDepth); }};
    return Stills().read(path, receiver);
}

void StillWriter::Write(const PF_EffectWorld& world, const std::string& path,
                        const StillWriteOptions& options, ReplacedOutputs* replaced) {
    const StillFormat* format = StillFormatFor(path);
    if (!format) throw UsageError(path + ": no still format has this extension");
    if (format->oiioName == "png" && !options.noAlpha) {
        // The encoder finishes the whole file in memory first, so an encoding error leaves nothing
        // on disk. temporary_ is passed in so that its memory serves the next frame too.
        WriteBytesAtomically(
            path,
            png_.Encode(world, path, PngCompressionNamed(options.compression), options.metadata),
            temporary_, replaced);
        return;
    }
    if (format->oiioName == "png") {
        // The world is const, so the compositing is done on a copy.
        Image image = ImageFromWorld(world);
        CompositeOverBlack(image);
        // Opaque RGBA reads as colour alone does.
        WriteFileAtomically(
            path,
            [&](std::FILE* file) {
                WritePng(image, file, path, PngCompressionNamed(options.compression),
                         options.metadata);
            },
            replaced);
        return;
    }
    // Rows are fetched on demand straight from the world, without a copy of the whole frame.
    const StillRows rows{world.width, world.height, pixels::IsDeep(world) ? 16 : 8,
                         [&](int y, uint16_t* rgba) { WorldRow(world, y, rgba); }};
    WriteFileAtomically(
        path, [&](std::FILE* file) { Stills().write(rows, file, path, *format, options); },
        replaced);
}

void StillWriter::Write(const PF_EffectWorld& world, const std::string& path,
                        PngCompression compression) {
    // Encodes PNG whatever extension path has, and keeps no replaced file.
    WriteBytesAtomically(path, png_.Encode(world, path, compression), temporary_);
}

int64_t StillWriterBytes(const std::string& path, const StillWriteOptions& options,
                         int64_t framePixels, int depth) {
    const StillFormat* format = StillFormatFor(path);
    // Four samples per pixel, of two bytes or one: a 1920x1080 frame at 8 bits takes 8294400
    // bytes, and the PNG estimate is twice that. An unknown extension gets the same estimate
    // instead of an error; Write is what throws for it.
    const int64_t frameBytes = framePixels * (depth == 16 ? 8 : 4);
    // The PNG encoder keeps the filtered rows and the compressed frame.
    if (!format || format->oiioName == "png") return 2 * frameBytes;
    // Frames are taken to be at most four times as wide as they are high.
    const int64_t width =
        std::min<int64_t>(framePixels, std::llround(std::sqrt(4.0 * framePixels)));
    // At four to one, width * width / 4 equals the pixel count, so 1920x1080 pixels are budgeted
    // as 2880 wide. The minimum matters for tiny frames: one pixel would otherwise come out two
    // wide.
    return Stills().writerBytes(*format, options, width, framePixels);
}

StillMetadata ReadStillMetadata(const std::filesystem::path& path) {
    if (!IsPng(path)) return Stills().readMetadata(path);
    // The pixels are read elsewhere; a file they can be read from has a readable header.
    PngDecoder decoder;
    // Only CliError is turned into an empty description; running out of memory, for example, still
    // reaches the caller.
    try {
        decoder.Open(path);
    } catch (const CliError&) {
        return {};
    }
    return decoder.Metadata();
}

}  // namespace afterglaze::cli
