/*
 * Moves single still images between files and host worlds, with the file's extension choosing the
 * codec. PNG goes through the reader's or writer's own png_ member, and the other formats through
 * Stills(). Writes go through the atomic write helpers, and compositing over black is done on an
 * Image before any codec sees the pixels.
 */
#include "cli/still_io.h"

#include "cli/atomic_write.h"
#include "cli/cli_error.h"
#include "cli/image.h"
#include "cli/stills/still_format.h"
#include "cli/stills/stills_loader.h"

namespace afterglaze::cli {
namespace {

// Judged by the name alone; an extension with no known format counts as not PNG and is left to
// Stills().
bool IsPng(const std::filesystem::path& path) {
    const StillFormat* format = StillFormatFor(path.native());
    return format && format->oiioName == "png";
}

// Any name but the two tested gives Fast; nothing is reported here.
PngCompression PngCompressionNamed(const std::string& name) {
    if (name == "balanced") return PngCompression::Balanced;
    if (name == "small") return PngCompression::Small;
    return PngCompression::Fast;
}

// As --no-alpha asks, and as a video without alpha is written: the colour over black, opaque.
void CompositeOverBlack(Image& image) {
    // 32 bits are enough for the sum below: even 65535 * 65535 + 32767 stays under 2^32.
    const uint32_t max = uint32_t(MaxChannel(image.depth));
    for (size_t i = 0; i < image.rgba.size(); i += 4) {
        const uint32_t alpha = image.rgba[i + 3];
        for (size_t c = 0; c < 3; ++c) {
            // Adding half of max rounds to nearest: with a max of 255, colour 201 at alpha 128
            // gives (25728 + 127) / 255 = 101, where plain division would give 100.
            image.rgba[i + c] = uint16_t((image.rgba[i + c] * alpha + max / 2) / max);
        }
        image.rgba[i + 3] = uint16_t(max);
    }
}

}  // namespace

StillHeader StillReader::ReadHeader(const std::filesystem::path& path) {
    if (!IsPng(path)) return Stills().readHeader(path);
    const PngHeader header = png_.Open(path);
    return {header.width, header.height, header.depth};
}

StillNotes StillReader::Read(const std::filesystem::path& path, HostFrame& frame, int depth) {
    if (IsPng(path)) {
        // Open comes first because the frame must have the file's size before png_ decodes into
        // its world.
        const PngHeader header = png_.Open(path);
        frame.Reshape(path.native(), header.width, header.height, depth);
        png_.Read(frame.world());
        return {};
    }
    // These formats decode into an image of their own, which is then copied into the frame at the
    // depth asked for; the notes say what was clamped or dropped on the way.
    DecodedStill still = Stills().read(path);
    frame.Reshape(path.native(), still.image.width, still.image.height, depth);
    CopyImageToWorld(still.image, frame.world());
    return {still.clamped, std::move(still.dropped)};
}

void StillWriter::Write(const PF_EffectWorld& world, const std::string& path,
                        const StillWriteOptions& options, ReplacedOutputs* replaced) {
    const StillFormat* format = StillFormatFor(path);
    if (!format) throw UsageError(path + ": no still format has this extension");
    // With its alpha kept, a PNG is encoded straight from the world, without the Image the other
    // routes need.
    if (format->oiioName == "png" && !options.noAlpha) {
        WriteBytesAtomically(
            path,
            png_.Encode(world, path, PngCompressionNamed(options.compression), options.metadata),
            temporary_, replaced);
        return;
    }
    // The world is const, so the compositing changes this Image instead.
    Image image = ImageFromWorld(world);
    if (options.noAlpha) CompositeOverBlack(image);
    if (format->oiioName == "png") {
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
    WriteFileAtomically(
        path, [&](std::FILE* file) { Stills().write(image, file, path, *format, options); },
        replaced);
}

// Encodes PNG whatever the extension of path, and passes on neither metadata nor a record of
// replaced files.
void StillWriter::Write(const PF_EffectWorld& world, const std::string& path,
                        PngCompression compression) {
    WriteBytesAtomically(path, png_.Encode(world, path, compression), temporary_);
}

StillMetadata ReadStillMetadata(const std::filesystem::path& path) {
    if (!IsPng(path)) return Stills().readMetadata(path);
    // The pixels are read elsewhere; a file they can be read from has a readable header.
    PngDecoder decoder;
    // A PNG whose header cannot be read yields empty metadata instead of an error; only CliError
    // is caught, and errors from Stills() above pass through.
    try {
        decoder.Open(path);
    } catch (const CliError&) {
        return {};
    }
    return decoder.Metadata();
}

}  // namespace afterglaze::cli
