// Host frames into the frames an encoder takes. Packed RGB (the lossless codecs, and GIF's
// frames before their palette) is written straight from the world's rows; YUV comes from
// libswscale with exactly the output's matrix and range, on the encoder's threads. Where the
// output keeps no alpha the colour is composited over black first, as a host's export does;
// 16-bit host samples (0..32768) are brought to the file's 0..65535 on the way.
#pragma once

#include <array>
#include <vector>

#include "cli/video/libav_handles.h"
#include "cli/video/video_description.h"
#include "hostapi/pf_effect_api.h"

namespace afterglaze::cli {

class FrameConverter {
  public:
    // Frames of width x height at `depth` bits into frames of `target`.
    FrameConverter(int width, int height, int depth, AVPixelFormat target, bool keepAlpha,
                   const VideoColour& colour, int threads);

    // Fills `frame`, which holds a buffer of the target format and size.
    void Convert(const PF_EffectWorld& world, AVFrame& frame);

  private:
    // Where each of red, green, blue, alpha goes in a packed RGB pixel (-1: nowhere).
    struct PackedLayout {
        std::array<int, 4> offset{};
        int step = 0;
        int bytesPerSample = 1;
        bool bigEndian = false;
    };
    static PackedLayout LayoutOf(AVPixelFormat format);
    void Pack(const PF_EffectWorld& world, const PackedLayout& layout, uint8_t* data,
              int linesize) const;

    int width_, height_;
    bool deep_;
    bool keepAlpha_;
    bool packedTarget_;    // the target is packed RGB, written without libswscale
    PackedLayout target_;  // when packedTarget_
    // YUV targets: libswscale from the world's rows where they can be taken as they are (8 bits,
    // alpha kept), else from staging_, a packed frame of the samples as the file has them.
    Scaler scaler_;
    bool fromWorld_ = false;
    Frame staging_;
    PackedLayout stagingLayout_;
    Frame source_;  // the world's rows, or staging_, as libswscale's source
};

}  // namespace afterglaze::cli
