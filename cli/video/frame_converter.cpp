#include "cli/video/frame_converter.h"

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include "cli/cli_error.h"
#include "cli/frames/sample_scale.h"
#include "pixel_services/world_access.h"

namespace afterglaze::cli {
namespace {

bool IsPackedRgb(AVPixelFormat format) {
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    return (desc->flags & AV_PIX_FMT_FLAG_RGB) && !(desc->flags & AV_PIX_FMT_FLAG_PLANAR) &&
           !(desc->flags & AV_PIX_FMT_FLAG_PAL);
}

// A world's four samples in the file's scale: 8-bit worlds as they are, 16-bit ones from the
// host's 0..32768 to 0..65535 (or to 8 bits, for an 8-bit file).
template <bool kDeep, int kFileBytes>
inline void FileSamples(const uint8_t* pixel, uint32_t (&rgba)[4]) {
    if constexpr (kDeep) {
        const PF_Pixel16& p = *reinterpret_cast<const PF_Pixel16*>(pixel);
        const uint32_t host[4] = {p.red, p.green, p.blue, p.alpha};
        for (int c = 0; c < 4; ++c) {
            rgba[c] = kFileBytes == 2 ? HostToFile16(host[c]) : Host16To8(host[c]);
        }
    } else {
        const PF_Pixel8& p = *reinterpret_cast<const PF_Pixel8*>(pixel);
        const uint32_t host[4] = {p.red, p.green, p.blue, p.alpha};
        for (int c = 0; c < 4; ++c) rgba[c] = kFileBytes == 2 ? host[c] * 257 : host[c];
    }
}

template <bool kDeep, int kFileBytes>
void PackRows(const PF_EffectWorld& world, const std::array<int, 4>& offset, int step,
              bool bigEndian, bool keepAlpha, uint8_t* data, int linesize) {
    constexpr uint32_t kMax = kFileBytes == 2 ? 65535 : 255;
    const int pixelBytes = kDeep ? int(sizeof(PF_Pixel16)) : int(sizeof(PF_Pixel8));
    for (int y = 0; y < world.height; ++y) {
        const uint8_t* in = reinterpret_cast<const uint8_t*>(world.data) + y * world.rowbytes;
        uint8_t* out = data + ptrdiff_t(y) * linesize;
        for (int x = 0; x < world.width; ++x, in += pixelBytes, out += step) {
            uint32_t rgba[4];
            FileSamples<kDeep, kFileBytes>(in, rgba);
            if (!keepAlpha) {
                // Over black: each colour times its alpha, rounded; then opaque.
                for (int c = 0; c < 3; ++c) rgba[c] = (rgba[c] * rgba[3] + kMax / 2) / kMax;
                rgba[3] = kMax;
            }
            for (int c = 0; c < 4; ++c) {
                if (offset[c] < 0) continue;
                uint8_t* at = out + offset[c];
                if constexpr (kFileBytes == 2) {
                    at[bigEndian ? 1 : 0] = uint8_t(rgba[c]);
                    at[bigEndian ? 0 : 1] = uint8_t(rgba[c] >> 8);
                } else {
                    *at = uint8_t(rgba[c]);
                }
            }
        }
    }
}

// 8-bit host rows over black into 0RGB, the same byte order: each colour times its alpha,
// rounded, as PackRows does; a loop of its own so that the compiler can vectorise it, since it
// runs on the writing thread for every frame of an output without alpha.
void CompositeOverBlack8(const PF_EffectWorld& world, uint8_t* data, int linesize) {
    for (int y = 0; y < world.height; ++y) {
        const uint8_t* in = reinterpret_cast<const uint8_t*>(world.data) + y * world.rowbytes;
        uint8_t* out = data + ptrdiff_t(y) * linesize;
        for (int i = 0; i < 4 * world.width; i += 4) {
            const uint32_t alpha = in[i];
            out[i] = 255;
            for (int c = 1; c < 4; ++c) out[i + c] = uint8_t((in[i + c] * alpha + 127) / 255);
        }
    }
}

// The source format libswscale reads: the world's own ARGB at 8 bits, RGBA64 little-endian
// for 16-bit samples brought to the file's scale.
AVPixelFormat StagingFormat(bool deep, bool keepAlpha) {
    if (deep) return keepAlpha ? AV_PIX_FMT_RGBA64LE : AV_PIX_FMT_RGB48LE;
    return keepAlpha ? AV_PIX_FMT_ARGB : AV_PIX_FMT_0RGB;
}

[[noreturn]] void Fail(const std::string& what) {
    throw CliError("the colour conversion cannot be set up: " + what);
}

// A frame of `format` whose buffer is held from frame to frame.
Frame AllocatedFrame(int width, int height, AVPixelFormat format) {
    Frame frame(av_frame_alloc());
    if (!frame) throw std::bad_alloc();
    frame->width = width;
    frame->height = height;
    frame->format = format;
    if (const int error = av_frame_get_buffer(frame.get(), 0); error < 0) Fail(AvErrorText(error));
    return frame;
}

}  // namespace

FrameConverter::PackedLayout FrameConverter::LayoutOf(AVPixelFormat format) {
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    PackedLayout layout;
    layout.offset = {-1, -1, -1, -1};
    for (int c = 0; c < desc->nb_components; ++c) layout.offset[c] = desc->comp[c].offset;
    layout.step = desc->comp[0].step;
    layout.bytesPerSample = desc->comp[0].depth > 8 ? 2 : 1;
    layout.bigEndian = (desc->flags & AV_PIX_FMT_FLAG_BE) != 0;
    return layout;
}

FrameConverter::FrameConverter(int width, int height, int depth, AVPixelFormat target,
                               bool keepAlpha, const VideoColour& colour, int threads)
    : width_(width),
      height_(height),
      deep_(depth == 16),
      keepAlpha_(keepAlpha),
      packedTarget_(IsPackedRgb(target)) {
    if (packedTarget_) {
        target_ = LayoutOf(target);
        return;
    }
    // The world's rows are ARGB as they stand at 8 bits; only compositing needs a copy.
    fromWorld_ = !deep_ && keepAlpha_;
    const AVPixelFormat source = StagingFormat(deep_, keepAlpha_);
    if (!fromWorld_) {
        staging_ = AllocatedFrame(width, height, source);
        stagingLayout_ = LayoutOf(source);
    }
    source_.reset(av_frame_alloc());
    if (!source_) throw std::bad_alloc();

    // Bicubic, as ffmpeg's own conversions are by default; the size does not change, so it
    // governs only how chroma is subsampled.
    scaler_.reset(sws_alloc_context());
    if (!scaler_) throw std::bad_alloc();
    SwsContext* scaler = scaler_.get();
    av_opt_set_int(scaler, "srcw", width, 0);
    av_opt_set_int(scaler, "srch", height, 0);
    av_opt_set_int(scaler, "src_format", source, 0);
    av_opt_set_int(scaler, "dstw", width, 0);
    av_opt_set_int(scaler, "dsth", height, 0);
    av_opt_set_int(scaler, "dst_format", target, 0);
    av_opt_set_int(scaler, "sws_flags", SWS_BICUBIC | SWS_ACCURATE_RND, 0);
    av_opt_set_int(scaler, "threads", threads, 0);
    if (const int error = sws_init_context(scaler, nullptr, nullptr); error < 0) {
        Fail(AvErrorText(error));
    }
    const int fullRange = colour.range == AVCOL_RANGE_JPEG ? 1 : 0;
    const int* matrix = sws_getCoefficients(colour.matrix);
    if (sws_setColorspaceDetails(scaler, matrix, 1, matrix, fullRange, 0, 1 << 16, 1 << 16) < 0) {
        Fail("libswscale takes no colour matrix " + std::to_string(colour.matrix) + " here");
    }
}

void FrameConverter::Pack(const PF_EffectWorld& world, const PackedLayout& layout, uint8_t* data,
                          int linesize) const {
    const bool wide = layout.bytesPerSample == 2;
    if (deep_ && wide) {
        PackRows<true, 2>(world, layout.offset, layout.step, layout.bigEndian, keepAlpha_, data,
                          linesize);
    } else if (deep_) {
        PackRows<true, 1>(world, layout.offset, layout.step, false, keepAlpha_, data, linesize);
    } else if (wide) {
        PackRows<false, 2>(world, layout.offset, layout.step, layout.bigEndian, keepAlpha_, data,
                           linesize);
    } else {
        PackRows<false, 1>(world, layout.offset, layout.step, false, keepAlpha_, data, linesize);
    }
}

void FrameConverter::Convert(const PF_EffectWorld& world, AVFrame& frame) {
    if (packedTarget_) {
        Pack(world, target_, frame.data[0], frame.linesize[0]);
        return;
    }
    const AVFrame* source = staging_.get();
    if (fromWorld_) {
        // The world's rows as libswscale's source, described in place: nothing is copied. The
        // buffer is counted, as libswscale takes its own reference, but frees nothing.
        AVFrame& rows = *source_;
        rows.width = width_;
        rows.height = height_;
        rows.format = AV_PIX_FMT_ARGB;
        rows.data[0] = reinterpret_cast<uint8_t*>(world.data);
        rows.linesize[0] = int(world.rowbytes);
        rows.buf[0] = av_buffer_create(
            rows.data[0], size_t(world.rowbytes) * height_, [](void*, uint8_t*) {}, nullptr, 0);
        if (!rows.buf[0]) throw std::bad_alloc();
        source = &rows;
    } else if (!deep_ && !keepAlpha_) {
        CompositeOverBlack8(world, staging_->data[0], staging_->linesize[0]);
    } else {
        Pack(world, stagingLayout_, staging_->data[0], staging_->linesize[0]);
    }
    // One slice, the whole frame: libswscale cuts it among its threads.
    int error = sws_frame_start(scaler_.get(), &frame, source);
    if (error >= 0) error = sws_send_slice(scaler_.get(), 0, height_);
    if (error >= 0) error = sws_receive_slice(scaler_.get(), 0, height_);
    sws_frame_end(scaler_.get());
    if (fromWorld_) av_buffer_unref(&source_->buf[0]);
    if (error < 0) throw CliError("the colour conversion failed: " + AvErrorText(error));
}

}  // namespace afterglaze::cli
