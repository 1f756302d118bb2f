// As in reading, each setjmp sits in a function whose frame holds nothing with a destructor.
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cli/cli_error.h"
#include "cli/frames/sample_scale.h"
#include "cli/png/png_frame_writer.h"
#include "cli/png/png_io.h"
#include "cli/png/png_memory.h"
#include "cli/png/png_phys.h"
#include "pixel_services/world_access.h"

namespace afterglaze::cli {

// Turns a frame of host pixels into a complete PNG in memory and, through Write, passes those
// bytes to an open stream. Encode hands the Fast form to PngFrameWriter and drives libpng for the
// others: the header, one row at a time, then the end, each step in a helper that returns false
// when libpng jumped. What libpng produces collects in a buffer the encoder keeps between calls,
// so the span Encode returns holds only until the same encoder encodes again or is destroyed. A
// libpng failure ends as a CliError carrying the text the error callback saved.
struct PngEncoder::State {
    PngFrameWriter frames;  // the Fast form
    PngMemoryPool pool;
    std::vector<png_byte> out;  // the whole file, written with one call
    // How much of `out` the libpng forms have filled. `out` grows ahead of need and keeps its size
    // for the next file, so its own size is not the file's length.
    size_t outSize = 0;
    std::vector<png_byte> row;  // a 16-bit row as the file stores it
    char message[200] = {};
};

namespace {

using State = PngEncoder::State;

// libpng requires that an error handler does not return, hence the jump, which lands in whichever
// helper ran setjmp last. The text is copied first, cut to 199 characters, so that Encode can
// still report it after libpng's structures are gone.
extern "C" void OnWriteError(png_structp png, png_const_charp message) {
    auto* state = static_cast<State*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message);
    png_longjmp(png, 1);
}

extern "C" void OnWriteWarning(png_structp, png_const_charp) {}

extern "C" void WriteToBuffer(png_structp png, png_bytep data, size_t length) {
    auto* state = static_cast<State*>(png_get_io_ptr(png));
    if (state->out.size() < state->outSize + length) {
        try {
            // Doubling keeps the number of reallocations low. With 1000 bytes held, 900 used and
            // 300 to add, 1200 are needed and the buffer becomes 2000; a piece larger than the
            // doubled size gets exactly the room it needs.
            state->out.resize(std::max(state->out.size() * 2, state->outSize + length));
        } catch (const std::bad_alloc&) {
            png_error(png, "out of memory");
        }
    }
    std::memcpy(state->out.data() + state->outSize, data, length);
    state->outSize += length;
}

// Memory needs no flushing, but the function must be there: given a null one, libpng falls back on
// its default, which treats the io pointer as a FILE*, and here that pointer is a State.
extern "C" void FlushBuffer(png_structp) {}

// The libpng forms: its per-row choice among the five filters, at zlib level 3 or 9. (Frames
// are written by PngFrameWriter.)
struct Settings {
    int filters;
    int level;
    int strategy;
};

// Encode returns before coming here for Fast, which shares Balanced's settings so that the switch
// names it too.
Settings SettingsFor(PngCompression compression) {
    switch (compression) {
        case PngCompression::Fast:
        case PngCompression::Balanced:
            return {PNG_ALL_FILTERS, 3, Z_FILTERED};
        case PngCompression::Small:
            return {PNG_ALL_FILTERS, 9, Z_FILTERED};
    }
    // Reached only by a value that matches none of the cases above.
    return {PNG_ALL_FILTERS, 6, Z_FILTERED};
}

bool WriteHeader(png_structp png, png_infop info, const PF_EffectWorld& world, Settings settings,
                 const std::optional<PngPhys>& phys) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_filter(png, PNG_FILTER_TYPE_BASE, settings.filters);
    png_set_compression_level(png, settings.level);
    png_set_compression_strategy(png, settings.strategy);
    // libpng emits an IDAT chunk each time this buffer fills, so a large one means fewer chunks
    // and fewer calls to WriteToBuffer.
    png_set_compression_buffer_size(png, 256 * 1024);
    const bool deep = pixels::IsDeep(world);
    png_set_IHDR(png, info, png_uint_32(world.width), png_uint_32(world.height), deep ? 16 : 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // pHYs has to stand before the first IDAT, so it is set before png_write_info; without a value
    // no such chunk is written.
    if (phys) {
        png_set_pHYs(png, info, phys->across, phys->down,
                     phys->perMetre ? PNG_RESOLUTION_METER : PNG_RESOLUTION_UNKNOWN);
    }
    png_write_info(png, info);
    // 8-bit rows go to libpng as the host keeps them: alpha first.
    if (!deep) png_set_swap_alpha(png);
    return true;
}

// Sets a jump target of its own: the one from WriteHeader belongs to a frame that has already
// returned, and a jump there would be undefined.
bool WriteRow(png_structp png, png_const_bytep row) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_write_row(png, row);
    return true;
}

bool WriteEnd(png_structp png, png_infop info) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_write_end(png, info);
    return true;
}

// A 16-bit host row (alpha, red, green, blue; 0..32768) as the file stores it: red, green,
// blue, alpha; 0..65535, most significant byte first.
void HostRowToFile16(const PF_Pixel16* from, int width, png_byte* to) {
    for (int x = 0; x < width; ++x) {
        const uint16_t samples[4] = {HostToFile16(from[x].red), HostToFile16(from[x].green),
                                     HostToFile16(from[x].blue), HostToFile16(from[x].alpha)};
        // Splitting by shifts gives the file's byte order on any machine, so libpng is not asked
        // to swap. For x = 2, green (c = 1) goes to bytes 18 and 19; a sample of 0x1234 puts 0x12
        // in the first and 0x34 in the second.
        for (int c = 0; c < 4; ++c) {
            to[8 * x + 2 * c] = png_byte(samples[c] >> 8);
            to[8 * x + 2 * c + 1] = png_byte(samples[c]);
        }
    }
}

// Owns libpng's structures for one file. Their memory comes from the pool in State, which
// therefore has to outlive this object.
class WriteStruct {
  public:
    explicit WriteStruct(State& state) {
        png_ =
            png_create_write_struct_2(PNG_LIBPNG_VER_STRING, &state, OnWriteError, OnWriteWarning,
                                      &state.pool, PngMemoryPool::Allocate, PngMemoryPool::Release);
        if (png_) info_ = png_create_info_struct(png_);
        if (!png_ || !info_) {
            // A constructor that throws gets no destructor call, so whatever was created is
            // released here; with a null png_ this does nothing.
            png_destroy_write_struct(&png_, &info_);
            throw std::bad_alloc();
        }
        png_set_write_fn(png_, &state, WriteToBuffer, FlushBuffer);
    }
    ~WriteStruct() { png_destroy_write_struct(&png_, &info_); }
    WriteStruct(const WriteStruct&) = delete;
    WriteStruct& operator=(const WriteStruct&) = delete;

    png_structp png() const { return png_; }
    png_infop info() const { return info_; }

  private:
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

}  // namespace

PngEncoder::PngEncoder() : state_(std::make_unique<State>()) {}
PngEncoder::~PngEncoder() = default;

void PngEncoder::Write(const PF_EffectWorld& world, std::FILE* file, const std::string& name,
                       PngCompression compression, const StillMetadata& metadata) {
    // Encoding finishes before the first byte is written, so nothing reaches `file` if it throws.
    const std::span<const uint8_t> bytes = Encode(world, name, compression, metadata);
    // A failed write shows in the stream's error state, which the caller checks on closing.
    std::fwrite(bytes.data(), 1, bytes.size(), file);
}

std::span<const uint8_t> PngEncoder::Encode(const PF_EffectWorld& world, const std::string& name,
                                            PngCompression compression,
                                            const StillMetadata& metadata) {
    State& s = *state_;
    const std::optional<PngPhys> phys = PhysFor(metadata);
    // PngFrameWriter fills `out` itself: here the vector's whole size is the file, and outSize
    // plays no part.
    if (compression == PngCompression::Fast) {
        s.frames.Write(world, s.out, phys);
        return s.out;
    }
    s.outSize = 0;
    const bool deep = pixels::IsDeep(world);
    // Four samples of two bytes for each pixel, so a width of 1920 takes 15360 bytes. 8-bit rows
    // need no copy and go to libpng straight from the world.
    if (deep) s.row.resize(size_t(world.width) * 8);
    bool ok;
    {
        // The block destroys libpng's structures before the result is examined; the message is in
        // State and survives them.
        WriteStruct png(s);
        ok = WriteHeader(png.png(), png.info(), world, SettingsFor(compression), phys);
        // After a failed step no further row is offered to libpng; the structures are only
        // destroyed.
        for (int y = 0; ok && y < world.height; ++y) {
            // Column 0 starts at the same address at either depth, so the 8-bit pixel type serves
            // here and deep rows are cast below.
            const auto* row = pixels::PixelAt<PF_Pixel8>(world, 0, y);
            if (deep) {
                HostRowToFile16(reinterpret_cast<const PF_Pixel16*>(row), world.width,
                                s.row.data());
                ok = WriteRow(png.png(), s.row.data());
            } else {
                ok = WriteRow(png.png(), reinterpret_cast<png_const_bytep>(row));
            }
        }
        ok = ok && WriteEnd(png.png(), png.info());
    }
    if (!ok) throw CliError(name + ": cannot write PNG (" + s.message + ")");
    return {s.out.data(), s.outSize};
}

void WritePng(const Image& image, std::FILE* file, const std::string& name,
              PngCompression compression, const StillMetadata& metadata) {
    // The world and the encoder with its buffers last for this one call; a caller with many frames
    // saves allocations by keeping a PngEncoder.
    WorldBuffer buffer(image.width, image.height, image.depth);
    CopyImageToWorld(image, buffer.world());
    PngEncoder().Write(buffer.world(), file, name, compression, metadata);
}

}  // namespace afterglaze::cli
