/*
 * Converts rendered worlds into pooled AVFrames, numbers them and sends them through the encoder,
 * whose finished packets go on to the muxer. GIF output takes a detour: its frames are held as RGB
 * until Finish, then replayed through the palette into the same Encode step. The constructor opens
 * muxer, encoder and converter, so Write can be called at once. Finish comes last, because it
 * flushes the encoder and nothing can be encoded after that.
 */
#include "cli/video/video_writer.h"

#include <cstdio>
#include <optional>

#include "cli/cli_error.h"
#include "cli/video/audio_copy.h"
#include "cli/video/frame_converter.h"
#include "cli/video/gif_palette.h"
#include "cli/video/video_encoder.h"
#include "cli/video/video_log.h"
#include "cli/video/video_muxer.h"

namespace afterglaze::cli {
namespace {

class LibavVideoWriter : public VideoWriter {
  public:
    explicit LibavVideoWriter(const VideoWriteRequest& request)
        : path_(request.name),
          temporary_(request.file),
          video_(request.video),
          depth_(request.depth) {
        CaptureFfmpegLog();
        Start(request.width, request.height);
    }

    void Write(const PF_EffectWorld& world) override {
        AVFrame& converted = FreeFrame();
        converter_->Convert(world, converted);
        // Timestamps are a plain frame count: 0, 1, 2 and so on. A reused pool frame still carries
        // its old value, so it is set on each write.
        converted.pts = nextPts_++;
        if (gif_) {
            gif_->Hold(converted);
        } else {
            Encode(&converted);
        }
    }

    void Finish() override {
        if (gif_) {
            gif_->Replay([&](AVFrame& mapped) { Encode(&mapped); });
            gif_.reset();
        }
        // A null frame puts the encoder into draining: Encode then collects the packets still held
        // back until AVERROR_EOF. The muxer may complete the file only after these have been
        // written.
        Encode(nullptr);
        muxer_->Finish();
    }

  private:
    [[noreturn]] void Fail(const std::string& what, int error) const {
        throw CliError(path_.string() + ": " + what + ": " + LibavReason(error));
    }

    void Start(int width, int height) {
        width_ = width;
        height_ = height;
        const VideoEncoding& encoding = video_.encoding;
        // Checked before the muxer exists, so a refused size such as 1921x1080 (1921 % 2 is 1)
        // opens no output.
        if (encoding.NeedsEvenSize() && (width_ % 2 || height_ % 2)) {
            throw CliError(path_.string() + ": " + encoding.CodecName() +
                           " needs an even width and height, and the frames are " +
                           std::to_string(width_) + "x" + std::to_string(height_) +
                           "; --codec prores4444 in .mov or vp9 in .webm takes any size");
        }
        // The order matters: the encoder settings ask the muxer whether it needs a global header,
        // and the muxer can start only with the opened encoder.
        muxer_.emplace(path_, temporary_);
        EncoderSettings settings;
        settings.width = width_;
        settings.height = height_;
        settings.depth = depth_;
        settings.rate = video_.rate;
        settings.colour = TaggedColour(encoding, video_.colour, height_);
        settings.aspect = video_.sampleAspect;
        settings.threads = video_.threads;
        settings.globalHeader = muxer_->NeedsGlobalHeader();
        encoder_ = OpenEncoder(path_.string(), encoding, settings);

        // GIF frames wait as RGB for the palette; the others go straight to the encoder's format.
        const AVPixelFormat format = encoding.IsGif() ? AV_PIX_FMT_RGB24 : encoder_->pix_fmt;
        if (encoding.IsGif()) {
            gif_.emplace(path_, temporary_.string() + ".frames", width_, height_, video_.rate,
                         video_.sampleAspect);
        }
        // Takes the same colour value as the encoder settings, so the converted pixels agree with
        // the tags written for them.
        converter_.emplace(width_, height_, depth_, format, encoding.KeepsAlpha(), settings.colour,
                           video_.threads);
        format_ = format;
        packet_.reset(av_packet_alloc());
        if (!packet_) throw std::bad_alloc();
        muxer_->Start(*encoder_, video_.audio);
    }

    // A frame of the encoder's format that nothing else holds. An encoder with frame threads
    // keeps the frames it works on: the pool grows to as many as it keeps at once, and then
    // only frames it has let go are reused.
    AVFrame& FreeFrame() {
        // Writable means the pool holds the sole reference, so Convert may overwrite the picture.
        for (const Frame& frame : frames_) {
            if (av_buffer_is_writable(frame->buf[0])) return *frame;
        }
        Frame frame(av_frame_alloc());
        if (!frame) throw std::bad_alloc();
        frame->width = width_;
        frame->height = height_;
        frame->format = format_;
        frame->sample_aspect_ratio = encoder_->sample_aspect_ratio;
        // Some encoders (ProRes) tag each frame's header from the frame, not the context.
        frame->colorspace = encoder_->colorspace;
        frame->color_range = encoder_->color_range;
        frame->color_primaries = encoder_->color_primaries;
        frame->color_trc = encoder_->color_trc;
        // Width, height and format must be set by now, since the buffer size follows from them; 0
        // lets FFmpeg choose the alignment.
        if (const int error = av_frame_get_buffer(frame.get(), 0); error < 0) {
            Fail("a frame cannot be made", error);
        }
        frames_.push_back(std::move(frame));
        return *frames_.back();
    }

    // The frame (none: the end) into the encoder, and every packet it has ready into the file.
    void Encode(AVFrame* frame) {
        if (const int error = avcodec_send_frame(encoder_.get(), frame); error < 0) {
            Fail(video_.encoding.CodecName() + " cannot encode the frames", error);
        }
        // One frame may yield no packet or several. EAGAIN means the encoder wants more input, EOF
        // that draining is done. Emptying it here leaves room for the next avcodec_send_frame.
        for (;;) {
            const int error = avcodec_receive_packet(encoder_.get(), packet_.get());
            if (error == AVERROR(EAGAIN) || error == AVERROR_EOF) return;
            if (error < 0) Fail(video_.encoding.CodecName() + " cannot encode the frames", error);
            muxer_->WriteVideo(*packet_);
            av_packet_unref(packet_.get());
        }
    }

    std::filesystem::path path_;
    std::filesystem::path temporary_;
    VideoOutput video_;
    int depth_;
    int width_ = 0;
    int height_ = 0;
    int64_t nextPts_ = 0;
    std::optional<VideoMuxer> muxer_;
    CodecContext encoder_;
    std::optional<GifPalette> gif_;
    std::optional<FrameConverter> converter_;
    AVPixelFormat format_ = AV_PIX_FMT_NONE;
    std::vector<Frame> frames_;
    Packet packet_;
};

}  // namespace

std::unique_ptr<VideoWriter> OpenVideoWriter(const VideoWriteRequest& request) {
    return std::make_unique<LibavVideoWriter>(request);
}

}  // namespace afterglaze::cli
