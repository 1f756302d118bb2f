// The pixels of the plainest PNG files, the kind most frames of a sequence are, decoded without
// libpng. Inside libpng, zlib's inflate spends most of a frame's reading time on the long runs
// of short matches that fast compressors (the frame writer's libdeflate among them) write;
// libdeflate decompresses the same zlib stream several times faster.
//
// The rule: this reader finishes a file only where libpng would finish it with the same pixels.
// It takes non-interlaced 8- and 16-bit RGBA, and RGB without a transparent key, whose image
// data is one run of intact IDAT chunks followed directly by an intact IEND, holding one zlib
// stream that inflates to exactly the image's filtered rows. Anything else (a bad CRC, too much
// or too little data, an unknown filter, a chunk after the data) it declines, and the caller
// reads the file with libpng, which reports what is wrong as it always has. A stream that names
// a window smaller than its data is left to libpng too, since zlib holds it to that window.
// One difference remains: libdeflate reads the length and distance codes that deflate reserves
// (286, 287; 30, 31) where zlib refuses the stream. No encoder writes them, so only a file made
// to have them, its CRCs and Adler-32 intact, reads here where libpng calls it corrupt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct libdeflate_decompressor;

namespace afterglaze::cli {

// What libpng's reading of the header says about the file.
struct PngLayout {
    int width = 0;
    int height = 0;
    int depth = 8;      // bits per sample: 8 or 16
    bool alpha = true;  // RGBA, else RGB or another colour type
    bool rgb = true;    // RGB or RGBA
    bool interlaced = false;
    bool transparentKey = false;  // a tRNS chunk
};

class PngFastReader {
  public:
    PngFastReader();
    ~PngFastReader();
    PngFastReader(const PngFastReader&) = delete;
    PngFastReader& operator=(const PngFastReader&) = delete;

    // Whether files of this layout are read here at all.
    static bool Takes(const PngLayout& layout);

    // The image data of a file of a layout it takes: `data` begins with the first IDAT chunk's
    // data, `firstLength` bytes long, and holds the rest of the file. False, with nothing
    // decoded, when the file is anything but what the rule above allows.
    bool Decode(const PngLayout& layout, const uint8_t* data, size_t size, uint32_t firstLength);

    // After a Decode that succeeded: row y as libpng's transforms give it to the host (alpha,
    // red, green, blue; opaque alpha added to RGB; 16-bit samples in the machine's order),
    // width x 4 samples of the file's depth.
    void HostRow(int y, uint8_t* to) const;

  private:
    bool GatherData(const uint8_t* data, size_t size, uint32_t firstLength);
    bool Unfilter();

    libdeflate_decompressor* decompressor_;
    PngLayout layout_;
    size_t rowBytes_ = 0;              // of a row as stored, without its filter byte
    std::vector<uint8_t> compressed_;  // the IDAT payloads, joined
    std::vector<uint8_t> rows_;        // height x (filter byte, row): unfiltered in place
    std::vector<uint8_t> zeros_;       // the row before the first
};

}  // namespace afterglaze::cli
