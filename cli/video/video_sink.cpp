#include "cli/video/video_sink.h"

#include <cstdio>
#include <optional>

#include "cli/atomic_write.h"
#include "cli/cli_error.h"
#include "cli/interrupts.h"
#include "cli/video/audio_copy.h"
#include "cli/video/frame_converter.h"
#include "cli/video/gif_palette.h"
#include "cli/video/libav_log.h"
#include "cli/video/video_encoder.h"
#include "cli/video/video_muxer.h"

namespace afterglaze::cli {
namespace {

class VideoSink : public FrameSink {
  public:
    VideoSink(const std::string& path, const VideoOutput& video, int depth)
        : path_(path), temporary_(TemporaryPathFor(path)), video_(video), depth_(depth) {
        HoldLibavMessages();
    }
    ~VideoSink() override { Abandon(); }

    void Write(int /*number*/, const HostFrame& frame, int /*lane*/) override {
        if (!encoder_) Start(frame);
        if (frame.width() != width_ || frame.height() != height_) {
            throw CliError(path_.string() + ": a video holds frames of one size; this frame is " +
                           std::to_string(frame.width()) + "x" + std::to_string(frame.height()) +
                           ", the first was " + std::to_string(width_) + "x" +
                           std::to_string(height_));
        }
        AVFrame& converted = FreeFrame();
        converter_->Convert(frame.world(), converted);
        converted.pts = nextPts_++;
        if (gif_) {
            gif_->Hold(converted);
        } else {
            Encode(&converted);
        }
    }

    void Finish() override {
        if (!encoder_) return;
        if (gif_) {
            gif_->Replay([&](AVFrame& mapped) { Encode(&mapped); });
            gif_.reset();
        }
        Encode(nullptr);
        muxer_->Finish();
        muxer_.reset();
        encoder_.reset();
        ThrowIfInterrupted();  // the last moment at which nothing is under the final name yet
        std::error_code ec;
        std::filesystem::rename(temporary_, path_, ec);
        if (ec) throw CliError(path_.string() + ": cannot be written: " + ec.message());
        finished_ = true;
    }

    void Abandon() noexcept override {
        gif_.reset();
        muxer_.reset();  // closes the file
        encoder_.reset();
        std::error_code ignored;
        std::filesystem::remove(temporary_, ignored);
    }

    std::vector<std::filesystem::path> FilesFor(const std::vector<int>&) const override {
        return {path_};
    }

    std::vector<std::filesystem::path> WrittenFiles() const override {
        if (finished_) return {path_};
        return {};
    }

  private:
    [[noreturn]] void Fail(const std::string& what, int error) const {
        throw CliError(path_.string() + ": " + what + ": " + LibavReason(error));
    }

    void Start(const HostFrame& frame) {
        width_ = frame.width();
        height_ = frame.height();
        const VideoEncoding& encoding = video_.encoding;
        if (encoding.NeedsEvenSize() && (width_ % 2 || height_ % 2)) {
            throw CliError(path_.string() + ": " + encoding.CodecName() +
                           " needs an even width and height, and the frames are " +
                           std::to_string(width_) + "x" + std::to_string(height_) +
                           "; --codec prores4444 in .mov or vp9 in .webm takes any size");
        }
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
            gif_.emplace(path_, width_, height_, video_.rate, video_.sampleAspect);
        }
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
    bool finished_ = false;
};

}  // namespace

std::string VideoFileName(const std::string& output) {
    std::string name;
    for (size_t i = 0; i < output.size(); ++i) {
        name += output[i];
        if (output[i] == '%' && i + 1 < output.size() && output[i + 1] == '%') ++i;
    }
    return name;
}

std::unique_ptr<FrameSink> OpenVideoSink(const std::string& path, const VideoOutput& video,
                                         int depth) {
    VideoOutput output = video;
    const std::string file = VideoFileName(path);
    if (output.audio && !ContainerHoldsAudio(file, output.audio->codec)) {
        std::fprintf(stderr,
                     "afterglaze: warning: %s: its %s audio cannot go into %s as it is, and is "
                     "left out (--no-audio says so)\n",
                     output.audio->file.c_str(), output.audio->codec.c_str(),
                     std::filesystem::path(file).extension().c_str());
        output.audio.reset();
    }
    return std::make_unique<VideoSink>(file, output, depth);
}

}  // namespace afterglaze::cli
