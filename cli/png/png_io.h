// PNG files through libpng, read into and written from host worlds (host_frame.h).
//
// Reading accepts 1- to 16-bit grey, grey+alpha, RGB, RGBA and palette images and expands them
// to the world's pixels, keeping straight alpha and the stored values as they are (no gamma or
// colour conversion). Files of up to 8 bits per channel are 8-bit frames, 16-bit files 16-bit
// frames; 16-bit samples map 0..65535 to the host's 0..32768 and back so that every host value
// survives a write and a read. A file read into a world of its own depth is decoded straight
// into the world's rows; into the other depth each sample is rounded to the nearest value.
//
// PngDecoder and PngEncoder keep their buffers and libpng's memory (zlib's with it), the
// decoder its libdeflate decompressor (png_fast_read.h) and the encoder its compressor, from one
// file to the next, so that a frame loop allocates no pixel or codec memory once it runs. Each
// is used by one thread at a time.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "cli/frames/image.h"
#include "cli/stills/still_metadata.h"
#include "hostapi/pf_effect_api.h"

namespace afterglaze::cli {

// Width, height and the depth the file reads as, from its header alone.
struct PngHeader {
    int width = 0;
    int height = 0;
    int depth = 8;
};

class PngDecoder {
  public:
    PngDecoder();
    ~PngDecoder();
    PngDecoder(const PngDecoder&) = delete;
    PngDecoder& operator=(const PngDecoder&) = delete;

    // Reads the file and its header. Throws CliError naming the file: missing, unreadable, not
    // a PNG, truncated or corrupt.
    PngHeader Open(const std::filesystem::path& path);
    // After Open: the pixels into world, which has the header's size, at the world's depth.
    void Read(PF_EffectWorld& world);
    // After Open: the pixel aspect and resolution the file's pHYs states (png_phys.h).
    StillMetadata Metadata() const;

    // Most frames are read without libpng (png_fast_read.h), each other file through it. For
    // tests and the fuzzer: reads every file through libpng, and whether the last Read did not.
    void SetLibpngOnly(bool libpngOnly);
    bool LastReadWasFast() const;

    struct State;  // libpng's callbacks see it

  private:
    std::unique_ptr<State> state_;
};

// How the writer compresses: frames are written Fast (png_frame_writer.h: the Up filter and
// libdeflate, smaller than Balanced and several times faster); Balanced is libpng's per-row
// filter choice at zlib level 3, as frames were written before; a picture written once, such
// as a contact sheet, is written Small (libpng's filter choice at level 9).
enum class PngCompression { Fast, Balanced, Small };

class PngEncoder {
  public:
    PngEncoder();
    ~PngEncoder();
    PngEncoder(const PngEncoder&) = delete;
    PngEncoder& operator=(const PngEncoder&) = delete;

    // Writes the world as RGBA at its depth to an open file, with the pixel aspect and
    // resolution the metadata states (a pHYs chunk; none when it states neither); `name` is
    // used in error messages.
    void Write(const PF_EffectWorld& world, std::FILE* file, const std::string& name,
               PngCompression compression = PngCompression::Fast,
               const StillMetadata& metadata = {});
    // The whole file, in the encoder's memory until its next use.
    std::span<const uint8_t> Encode(const PF_EffectWorld& world, const std::string& name,
                                    PngCompression compression = PngCompression::Fast,
                                    const StillMetadata& metadata = {});

    struct State;  // libpng's callbacks see it

  private:
    std::unique_ptr<State> state_;
};

// One-off forms, through a decoder or encoder of their own.
PngHeader ReadPngHeader(const std::filesystem::path& path);
Image ReadPng(const std::filesystem::path& path);
void WritePng(const Image& image, std::FILE* file, const std::string& name,
              PngCompression compression = PngCompression::Fast,
              const StillMetadata& metadata = {});

}  // namespace afterglaze::cli
