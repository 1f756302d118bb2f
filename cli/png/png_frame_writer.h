// Frames as PNG the quick way: RGBA at the world's depth, every row with the Up filter (each
// byte less the one above it), the whole image compressed by one call of libdeflate, which
// compresses two to three times as fast as zlib at the same size. The file is standard PNG;
// any reader takes it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "cli/png/png_phys.h"
#include "hostapi/pf_effect_api.h"

struct libdeflate_compressor;

namespace afterglaze::cli {

class PngFrameWriter {
  public:
    PngFrameWriter();
    ~PngFrameWriter();
    PngFrameWriter(const PngFrameWriter&) = delete;
    PngFrameWriter& operator=(const PngFrameWriter&) = delete;

    // The world as a whole PNG file into `file`, whose memory is reused, with a pHYs chunk when
    // one is given. Throws std::bad_alloc when memory runs out.
    void Write(const PF_EffectWorld& world, std::vector<uint8_t>& file,
               const std::optional<PngPhys>& phys = std::nullopt);

  private:
    libdeflate_compressor* compressor_;
    std::vector<uint8_t> rows_[2];  // this row and the one above, as the file stores them
    std::vector<uint8_t> filtered_;
    std::vector<uint8_t> compressed_;
};

}  // namespace afterglaze::cli
