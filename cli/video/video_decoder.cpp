#include "cli/video/video_decoder.h"

#include <array>

#include "cli/cli_error.h"
#include "cli/frames/sample_scale.h"
#include "cli/video/video_log.h"
#include "cli/video/video_stream.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace afterglaze::cli {
namespace {

// 16-bit file samples (0..65535) to the host's (0..32768), one lookup each.
const std::array<uint16_t, 65536>& HostSamples() {
    static const std::array<uint16_t, 65536> table = [] {
        std::array<uint16_t, 65536> samples{};
        for (uint32_t i = 0; i < samples.size(); ++i) samples[i] = FileToHost16(i);
        return samples;
    }();
    return table;
}

void KeepWorldMemory(void*, uint8_t*) {}  // the world is the host frame's, not FFmpeg's

class LibavReader : public VideoReader {
  public:
    explicit LibavReader(const VideoRequest& request)
        : request_(request), stream_(ScanVideoStream(request)) {}

    ~LibavReader() override {
        sws_freeContext(scaler_);
        avfilter_graph_free(&graph_);
        avcodec_free_context(&decoder_);
        av_packet_free(&packet_);
        for (AVFrame** frame : {&decoded_, &filtered_, &target_, &wide_}) av_frame_free(frame);
    }

    const VideoFacts& Facts() const override { return stream_.facts; }

    void Read(int number, PF_EffectWorld& world) override {
        if (!format_) Start();
        for (;;) {
            // The filters are made for the first decoded frame.
            const int got = sink_ ? av_buffersink_get_frame(sink_, filtered_) : AVERROR(EAGAIN);
            if (got == AVERROR(EAGAIN)) {
                Feed(number);
                continue;
            }
            if (got == AVERROR_EOF) {
                Fail(number, "the decoder ended early");
            }
            if (got < 0) Fail(number, ErrorText(got));
            const int at = produced_++;
            if (at == number) {
                Convert(number, world);
                av_frame_unref(filtered_);
                return;
            }
            av_frame_unref(filtered_);  // before --frames: decoded, never converted
        }
    }

  private:
    [[noreturn]] void Fail(int number, const std::string& why) const {
        if (request_.stop && request_.stop->load()) {
            throw CliError(request_.path + ": reading was stopped");
        }
        throw CliError(ShortfallMessage(request_.path, number, stream_.declaredFrames, why));
    }

    void Start() {
        format_ = OpenFormat(request_.path, request_.stop);
        const AVStream& stream = *format_->streams[stream_.index];
        for (unsigned i = 0; i < format_->nb_streams; ++i) {
            if (int(i) != stream_.index) format_->streams[i]->discard = AVDISCARD_ALL;
        }
        const AVCodec* codec = nullptr;
        // FFmpeg's own VP9 decoder drops the alpha that WebM keeps beside the picture.
        if (stream_.alphaBeside) codec = avcodec_find_decoder_by_name("libvpx-vp9");
        if (!codec) codec = avcodec_find_decoder(stream.codecpar->codec_id);
        if (!codec) {
            throw CliError(request_.path + ": its " + avcodec_get_name(stream.codecpar->codec_id) +
                           " video cannot be decoded by this FFmpeg");
        }
        decoder_ = avcodec_alloc_context3(codec);
        packet_ = av_packet_alloc();
        decoded_ = av_frame_alloc();
        filtered_ = av_frame_alloc();
        target_ = av_frame_alloc();
        if (!decoder_ || !packet_ || !decoded_ || !filtered_ || !target_) throw std::bad_alloc();
        avcodec_parameters_to_context(decoder_, stream.codecpar);
        decoder_->pkt_timebase = stream.time_base;
        decoder_->thread_count = request_.threads;  // 0: the codec's own choice, one per core
        decoder_->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
        const int opened = avcodec_open2(decoder_, codec, nullptr);
        if (opened < 0) {
            throw CliError(request_.path + ": its video decoder cannot start (" +
                           ErrorText(opened) + ")");
        }
        errorsBefore_ = DecoderErrorCount();
    }

    // The fps filter at the read rate, then the turns and flips that make frames upright,
    // made for the first decoded frame's size and pixel format.
    void BuildGraph(const AVFrame& frame) {
        const AVStream& stream = *format_->streams[stream_.index];
        graph_ = avfilter_graph_alloc();
        if (!graph_) throw std::bad_alloc();
        graph_->nb_threads = request_.threads;
        const std::string source = "video_size=" + std::to_string(frame.width) + "x" +
                                   std::to_string(frame.height) +
                                   ":pix_fmt=" + std::to_string(frame.format) +
                                   ":time_base=" + std::to_string(stream.time_base.num) + "/" +
                                   std::to_string(stream.time_base.den) + ":pixel_aspect=1/1";
        CheckGraph(avfilter_graph_create_filter(&source_, avfilter_get_by_name("buffer"), "in",
                                                source.c_str(), nullptr, graph_));
        CheckGraph(avfilter_graph_create_filter(&sink_, avfilter_get_by_name("buffersink"), "out",
                                                nullptr, nullptr, graph_));
        std::string chain = "fps=fps=" + stream_.facts.rate.Text() + ":round=near:eof_action=round";
        if (!stream_.orientation.empty()) chain += "," + stream_.orientation;
        AVFilterInOut* outputs = avfilter_inout_alloc();
        AVFilterInOut* inputs = avfilter_inout_alloc();
        if (!outputs || !inputs) throw std::bad_alloc();
        outputs->name = av_strdup("in");
        outputs->filter_ctx = source_;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = sink_;
        const int parsed =
            avfilter_graph_parse_ptr(graph_, chain.c_str(), &inputs, &outputs, nullptr);
        avfilter_inout_free(&inputs);
        avfilter_inout_free(&outputs);
        CheckGraph(parsed);
        CheckGraph(avfilter_graph_config(graph_, nullptr));
        graphFormat_ = frame.format;
        graphWidth_ = frame.width;
        graphHeight_ = frame.height;
    }

    void CheckGraph(int result) const {
        if (result < 0) {
            throw CliError(request_.path + ": its frames cannot be prepared (" + ErrorText(result) +
                           ")");
        }
    }

    // One decoded frame into the filters, or the end of the stream once all are in.
    void Feed(int number) {
        for (;;) {
            const int got = avcodec_receive_frame(decoder_, decoded_);
            if (got == 0) {
                TakeDecoded(number);
                return;
            }
            if (got == AVERROR_EOF) {
                if (decodedFrames_ < stream_.shownFrames) {
                    Fail(number, "the decoder delivers " + std::to_string(decodedFrames_) +
                                     " of its " + std::to_string(stream_.shownFrames) + " frames");
                }
                if (!graph_) Fail(number, "no frame decodes");
                // The last frame lasts until the end the scan found, so the count holds.
                CheckGraph(av_buffersrc_close(source_, stream_.endPts, AV_BUFFERSRC_FLAG_PUSH));
                return;
            }
            if (got != AVERROR(EAGAIN)) Fail(number, ErrorText(got));
            SendPacket(number);
        }
    }

    // The packets end where the scan found them end: at the end of the file, or where it is
    // cut short, which the scan has already weighed against what was asked for.
    void SendPacket(int number) {
        if (demuxed_) Fail(number, "the decoder stalls");
        const int read = av_read_frame(format_.get(), packet_);
        const bool mine = read >= 0 && packet_->stream_index == stream_.index;
        if (read < 0 || (mine && (packet_->flags & AV_PKT_FLAG_CORRUPT))) {
            av_packet_unref(packet_);
            demuxed_ = true;
            avcodec_send_packet(decoder_, nullptr);  // drains the frames still held
            return;
        }
        if (mine) {
            const int sent = avcodec_send_packet(decoder_, packet_);
            if (sent < 0 && sent != AVERROR(EAGAIN)) Fail(number, ErrorText(sent));
        }
        av_packet_unref(packet_);
    }

    void TakeDecoded(int number) {
        if (decoded_->decode_error_flags || (decoded_->flags & AV_FRAME_FLAG_CORRUPT) ||
            DecoderErrorCount() != errorsBefore_) {
            const std::string said = LastDecoderError();
            Fail(number, said.empty() ? "the decoder reports damage" : said);
        }
        // A frame whose packet had no time (AVI's P frames among B frames) follows the one
        // before, as ffmpeg's own guess has it.
        int64_t pts = decoded_->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE) pts = nextPts_;
        decoded_->pts = pts;
        // Frames past a cut that the scan left out are decoded, and dropped by the fps filter.
        if (pts < stream_.endPts) ++decodedFrames_;
        nextPts_ = pts + (decoded_->pkt_duration > 0 ? decoded_->pkt_duration : stream_.frameTime);
        if (!graph_) BuildGraph(*decoded_);
        if (decoded_->format != graphFormat_ || decoded_->width != graphWidth_ ||
            decoded_->height != graphHeight_) {
            throw CliError(request_.path + ": its frames change size or pixel format near frame " +
                           std::to_string(number) + ", which the tool does not follow");
        }
        CheckGraph(av_buffersrc_add_frame_flags(source_, decoded_, 0));
    }

    // The filtered frame into the world: straight into its rows at 8 bits, through 16-bit RGBA
    // at 16, since the host's 16-bit samples run to 32768.
    void Convert(int number, PF_EffectWorld& world) {
        const VideoFacts& facts = stream_.facts;
        if (filtered_->width != facts.width || filtered_->height != facts.height ||
            world.width != facts.width || world.height != facts.height) {
            throw CliError(request_.path + ": frame " + std::to_string(number) + " is " +
                           std::to_string(filtered_->width) + "x" +
                           std::to_string(filtered_->height) + ", not " +
                           std::to_string(facts.width) + "x" + std::to_string(facts.height) +
                           " as the stream says");
        }
        const bool deep = (world.world_flags & PF_WorldFlag_DEEP) != 0;
        const AVPixelFormat target = deep ? AV_PIX_FMT_RGBA64LE : AV_PIX_FMT_ARGB;
        Scaler(AVPixelFormat(filtered_->format), target);
        if (!deep) {
            target_->format = target;
            target_->width = facts.width;
            target_->height = facts.height;
            target_->data[0] = reinterpret_cast<uint8_t*>(world.data);
            target_->linesize[0] = int(world.rowbytes);
            target_->buf[0] =
                av_buffer_create(target_->data[0], size_t(world.rowbytes) * size_t(world.height),
                                 KeepWorldMemory, nullptr, 0);
            if (!target_->buf[0]) throw std::bad_alloc();
            const int scaled = sws_scale_frame(scaler_, target_, filtered_);
            av_frame_unref(target_);
            if (scaled < 0) Fail(number, ErrorText(scaled));
            return;
        }
        if (!wide_) {
            wide_ = av_frame_alloc();
            if (!wide_) throw std::bad_alloc();
            wide_->format = target;
            wide_->width = facts.width;
            wide_->height = facts.height;
            if (av_frame_get_buffer(wide_, 0) < 0) throw std::bad_alloc();
        }
        const int scaled = sws_scale_frame(scaler_, wide_, filtered_);
        if (scaled < 0) Fail(number, ErrorText(scaled));
        const auto& host = HostSamples();
        for (int y = 0; y < facts.height; ++y) {
            const auto* in =
                reinterpret_cast<const uint16_t*>(wide_->data[0] + y * wide_->linesize[0]);
            auto* out = reinterpret_cast<PF_Pixel16*>(reinterpret_cast<uint8_t*>(world.data) +
                                                      y * world.rowbytes);
            for (int x = 0; x < facts.width; ++x, in += 4) {
                out[x] = {host[in[3]], host[in[0]], host[in[1]], host[in[2]]};
            }
        }
    }

    // Made once for the stream's frames: the colour description the facts report, and as many
    // threads as the decoder has.
    void Scaler(AVPixelFormat from, AVPixelFormat to) {
        if (scaler_ && from == scalerFrom_ && to == scalerTo_) return;
        sws_freeContext(scaler_);
        scaler_ = sws_alloc_context();
        if (!scaler_) throw std::bad_alloc();
        const VideoFacts& facts = stream_.facts;
        av_opt_set_int(scaler_, "srcw", facts.width, 0);
        av_opt_set_int(scaler_, "srch", facts.height, 0);
        av_opt_set_int(scaler_, "src_format", from, 0);
        av_opt_set_int(scaler_, "dstw", facts.width, 0);
        av_opt_set_int(scaler_, "dsth", facts.height, 0);
        av_opt_set_int(scaler_, "dst_format", to, 0);
        // Chroma interpolated across the full width and rounded exactly: ffmpeg's default
        // conversion repeats each chroma sample and rounds fast, which costs more than a level
        // once the frame goes back to YUV on output.
        av_opt_set_int(scaler_, "sws_flags", SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT,
                       0);
        av_opt_set_int(scaler_, "threads", request_.threads, 0);
        const int ready = sws_init_context(scaler_, nullptr, nullptr);
        if (ready < 0) {
            throw CliError(request_.path + ": its " + av_get_pix_fmt_name(from) +
                           " frames cannot be converted (" + ErrorText(ready) + ")");
        }
        const VideoColour& colour = facts.colour;
        sws_setColorspaceDetails(scaler_, sws_getCoefficients(colour.matrix),
                                 colour.range == AVCOL_RANGE_JPEG,
                                 sws_getCoefficients(AVCOL_SPC_BT709), 1, 0, 1 << 16, 1 << 16);
        scalerFrom_ = from;
        scalerTo_ = to;
    }

    VideoRequest request_;
    VideoStream stream_;
    FormatContext format_;
    AVCodecContext* decoder_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* decoded_ = nullptr;
    AVFrame* filtered_ = nullptr;
    AVFrame* target_ = nullptr;  // the world's memory, as FFmpeg addresses it
    AVFrame* wide_ = nullptr;    // 16-bit RGBA, for a deep world
    AVFilterGraph* graph_ = nullptr;
    AVFilterContext* source_ = nullptr;
    AVFilterContext* sink_ = nullptr;
    int graphFormat_ = -1;
    int graphWidth_ = 0;
    int graphHeight_ = 0;
    SwsContext* scaler_ = nullptr;
    AVPixelFormat scalerFrom_ = AV_PIX_FMT_NONE;
    AVPixelFormat scalerTo_ = AV_PIX_FMT_NONE;
    uint64_t errorsBefore_ = 0;
    int64_t decodedFrames_ = 0;
    int64_t nextPts_ = 0;  // where a frame without a time of its own goes
    bool demuxed_ = false;
    int produced_ = 0;
};

}  // namespace

std::unique_ptr<VideoReader> OpenVideoReader(const VideoRequest& request) {
    return std::make_unique<LibavReader>(request);
}

}  // namespace afterglaze::cli
