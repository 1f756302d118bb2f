/*
 * Moves compressed audio packets from one demuxer to one muxer without decoding them. The
 * AudioCopy constructor does the set-up: it opens the input, picks the stream, adds its twin to
 * the output and turns the track's start and duration into a window of input ticks. CopyUntil then
 * reads packet by packet, keeping at most one in hand between calls, so a caller can alternate it
 * with video frames by passing rising times, and CopyAll drains what is left.
 */
#include "cli/video/audio_copy.h"

#include "cli/cli_error.h"
#include "cli/video/video_log.h"

namespace afterglaze::cli {

bool ContainerHoldsAudio(const std::string& output, const std::string& audioCodec) {
    const AVOutputFormat* format = av_guess_format(nullptr, output.c_str(), nullptr);
    const AVCodecDescriptor* codec = avcodec_descriptor_get_by_name(audioCodec.c_str());
    if (!format || !codec) return false;
    // The query gives 1 for yes, 0 for no and a negative code when the muxer has no codec table to
    // ask.
    const int holds = avformat_query_codec(format, codec->id, FF_COMPLIANCE_NORMAL);
    // A muxer that cannot say holds its own default codec only.
    return holds < 0 ? format->audio_codec == codec->id : holds == 1;
}

// `output` must not have had its header written yet, since a stream is added to it, and must
// outlive this object, which keeps a reference.
AudioCopy::AudioCopy(const std::string& path, const AudioTrack& track, AVFormatContext& output)
    : path_(path), output_(output), packet_(av_packet_alloc()) {
    if (!packet_) throw std::bad_alloc();
    auto fail = [&](const std::string& why) {
        throw CliError(path + ": the audio of " + track.file.string() +
                       " cannot be carried: " + why);
    };
    AVFormatContext* opened = nullptr;
    if (const int error = avformat_open_input(&opened, track.file.c_str(), nullptr, nullptr);
        error < 0) {
        fail(LibavReason(error));
    }
    // Owned only once opened: on failure avformat_open_input frees the context itself.
    input_.reset(opened);
    if (const int error = avformat_find_stream_info(opened, nullptr); error < 0) {
        fail(LibavReason(error));
    }
    for (unsigned i = 0; i < opened->nb_streams; ++i) {
        AVStream* stream = opened->streams[i];
        if (!in_ && stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            in_ = stream;
        } else {
            stream->discard = AVDISCARD_ALL;  // only the audio's packets are read
        }
    }
    if (!in_) fail("it has no audio stream");
    out_ = avformat_new_stream(&output, nullptr);
    if (!out_) throw std::bad_alloc();
    if (const int error = avcodec_parameters_copy(out_->codecpar, in_->codecpar); error < 0) {
        fail(LibavReason(error));
    }
    out_->codecpar->codec_tag = 0;  // the output container's own tag for the codec
    // Only a request: the muxer may choose another time base when it writes the header, which is
    // why CopyUntil rescales each packet.
    out_->time_base = in_->time_base;

    // The window on the video's timeline: its first frame is the clip's time 0.
    const AVRational base = in_->time_base;
    // The container's start, in microseconds, serves when no video stream states its own.
    int64_t origin = opened->start_time == AV_NOPTS_VALUE
                         ? 0
                         : av_rescale_q(opened->start_time, AV_TIME_BASE_Q, base);
    for (unsigned i = 0; i < opened->nb_streams; ++i) {
        const AVStream* stream = opened->streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
            stream->start_time != AV_NOPTS_VALUE) {
            origin = av_rescale_q(stream->start_time, stream->time_base, base);
            break;
        }
    }
    // Seconds to ticks: a start of 3/2 s in a base of 1/48000 is 3 * 48000 / (2 * 1) = 72000 ticks
    // past the origin.
    windowStart_ = origin + av_rescale(track.start.num, base.den, track.start.den * base.num);
    windowEnd_ =
        windowStart_ + av_rescale(track.duration.num, base.den, track.duration.den * base.num);
    // Lands at or before the window; CopyUntil drops the packets that are still too early.
    if (windowStart_ > origin) {
        av_seek_frame(opened, in_->index, windowStart_, AVSEEK_FLAG_BACKWARD);
    }
}

void AudioCopy::CopyUntil(double seconds) {
    while (!ended_) {
        if (!pending_) {
            const int error = av_read_frame(input_.get(), packet_.get());
            if (error == AVERROR_EOF) {
                ended_ = true;
                return;
            }
            if (error < 0) {
                throw CliError(path_ + ": the audio cannot be read: " + LibavReason(error));
            }
            if (packet_->stream_index != in_->index) {
                av_packet_unref(packet_.get());
                continue;
            }
            pending_ = true;
        }
        AVPacket& packet = *packet_;
        const int64_t pts = packet.pts == AV_NOPTS_VALUE ? packet.dts : packet.pts;
        if (pts >= windowEnd_) {
            ended_ = true;
            av_packet_unref(&packet);
            pending_ = false;
            return;
        }
        // A packet straddling the start is kept whole: with the window at 96000, one at 95232
        // lasting 1024 ends at 96256 and is written at -768.
        if (pts + packet.duration <= windowStart_) {  // before the window
            av_packet_unref(&packet);
            pending_ = false;
            continue;
        }
        // Too late for this call: the packet stays pending and the next call takes it up without
        // reading.
        if (av_q2d(in_->time_base) * double(pts - windowStart_) >= seconds) return;
        if (packet.pts != AV_NOPTS_VALUE) packet.pts -= windowStart_;
        if (packet.dts != AV_NOPTS_VALUE) packet.dts -= windowStart_;
        av_packet_rescale_ts(&packet, in_->time_base, out_->time_base);
        packet.stream_index = out_->index;
        packet.pos = -1;
        pending_ = false;
        // The muxer takes over the packet's reference and leaves packet_ blank, ready for the next
        // read.
        if (const int error = av_interleaved_write_frame(&output_, &packet); error < 0) {
            throw CliError(path_ + ": the audio cannot be written: " + LibavReason(error));
        }
    }
}

void AudioCopy::CopyAll() {
    // A time no packet reaches, so only the window's end or the input's stops the loop.
    CopyUntil(1e300);
}

}  // namespace afterglaze::cli
