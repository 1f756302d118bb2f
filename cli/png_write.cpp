// As in reading, each setjmp sits in a function whose frame holds nothing with a destructor.
#include <png.h>

#include <memory>
#include <string>
#include <vector>

#include "cli/cli_error.h"
#include "cli/png_io.h"
#include "cli/sample_scale.h"

namespace afterglaze::cli {
namespace {

// Writes an Image to a stream the caller has opened, as an RGBA PNG of the same depth. WritePng
// first lays out the whole picture as the file's bytes, and WriteRows then makes all the libpng
// calls from header to end under one setjmp. An error comes back as false with its text in
// WriteState, and WritePng throws it as CliError. The stream is left open.
struct WriteState {
    char message[200] = {};
};

extern "C" void OnWriteError(png_structp png, png_const_charp message) {
    auto* state = static_cast<WriteState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message);
    png_longjmp(png, 1);
}

extern "C" void OnWriteWarning(png_structp, png_const_charp) {}

bool WriteRows(png_structp png, png_infop info, std::FILE* file, int width, int height, int depth,
               int compressionLevel, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    png_set_compression_level(png, compressionLevel);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), depth,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

class PngWriteStruct {
  public:
    explicit PngWriteStruct(WriteState& state) {
        png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, OnWriteError, OnWriteWarning);
        if (png_) info_ = png_create_info_struct(png_);
        if (!png_ || !info_) {
            // Nothing else would release a png_ whose info_ could not be created, since a throwing
            // constructor gets no destructor call.
            png_destroy_write_struct(&png_, nullptr);
            throw std::bad_alloc();
        }
    }
    ~PngWriteStruct() { png_destroy_write_struct(&png_, &info_); }
    PngWriteStruct(const PngWriteStruct&) = delete;
    PngWriteStruct& operator=(const PngWriteStruct&) = delete;

    png_structp png() const { return png_; }
    png_infop info() const { return info_; }

  private:
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

}  // namespace

void WritePng(const Image& image, std::FILE* file, const std::string& name, int compressionLevel) {
    const size_t bytesPerSample = image.depth == 16 ? 2 : 1;
    const size_t rowBytes = size_t(image.width) * 4 * bytesPerSample;
    std::vector<png_byte> bytes(rowBytes * image.height);
    for (size_t i = 0; i < image.rgba.size(); ++i) {
        if (bytesPerSample == 1) {
            bytes[i] = png_byte(image.rgba[i]);
        } else {
            uint16_t sample = HostToFile16(image.rgba[i]);
            // PNG stores the high byte first: 0xABCD becomes 0xAB, then 0xCD.
            bytes[2 * i] = png_byte(sample >> 8);
            bytes[2 * i + 1] = png_byte(sample);
        }
    }
    std::vector<png_bytep> rows(image.height);
    // These point into `bytes`, which must not be resized from here on.
    for (int y = 0; y < image.height; ++y) rows[y] = bytes.data() + rowBytes * y;

    // Declared before the libpng structures, which hold its address, so that it outlives them.
    WriteState state;
    PngWriteStruct png(state);
    // libpng writes straight to the stream, so after a failure part of a file may already be in
    // it.
    if (!WriteRows(png.png(), png.info(), file, image.width, image.height, image.depth,
                   compressionLevel, rows.data())) {
        throw CliError(name + ": cannot write PNG (" + state.message + ")");
    }
}

}  // namespace afterglaze::cli
