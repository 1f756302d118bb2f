/*
 * Muxes encoded video packets and the input's audio into one container file. The constructor picks
 * the container, NeedsGlobalHeader is asked before the encoder is opened, Start takes the opened
 * encoder, WriteVideo follows for each packet and Finish ends the file. Errors name the final
 * path, although the bytes go to the temporary one.
 */
#include "cli/video/video_muxer.h"

#include "cli/cli_error.h"
#include "cli/video/video_log.h"

namespace afterglaze::cli {

VideoMuxer::VideoMuxer(const std::filesystem::path& path, const std::filesystem::path& temporary)
    : path_(path), temporary_(temporary) {
    // By the final name: the temporary one ends in the same extension, but the choice should
    // not rest on that.
    const AVOutputFormat* container = av_guess_format(nullptr, path.c_str(), nullptr);
    if (!container) throw CliError(path.string() + ": no FFmpeg muxer writes this kind of file");
    if (const int error =
            avformat_alloc_output_context2(&format_, container, nullptr, temporary.c_str());
        error < 0) {
        Fail("cannot be set up", error);
    }
}

// The audio copy was given *format_, so it goes before the context is freed. The file is still
// open here only if Finish did not get to close it; no trailer is written then.
VideoMuxer::~VideoMuxer() {
    audio_.reset();
    if (format_ && format_->pb) avio_closep(&format_->pb);
    avformat_free_context(format_);
}

void VideoMuxer::Fail(const std::string& what, int error) const {
    throw CliError(path_.string() + ": " + what + ": " + LibavReason(error));
}

bool VideoMuxer::NeedsGlobalHeader() const {
    return (format_->oformat->flags & AVFMT_GLOBALHEADER) != 0;
}

void VideoMuxer::Start(const AVCodecContext& encoder, const std::optional<AudioTrack>& audio) {
    video_ = avformat_new_stream(format_, nullptr);
    if (!video_) throw std::bad_alloc();
    if (const int error = avcodec_parameters_from_context(video_->codecpar, &encoder); error < 0) {
        Fail("cannot be set up", error);
    }
    // Kept separately because avformat_write_header may replace the stream's time base with one
    // the container prefers; WriteVideo rescales from this one to whatever the stream ended up
    // with.
    encoderBase_ = encoder.time_base;
    video_->time_base = encoder.time_base;
    video_->avg_frame_rate = encoder.framerate;
    video_->r_frame_rate = encoder.framerate;
    video_->sample_aspect_ratio = encoder.sample_aspect_ratio;
    // Comes before the header is written, since the container's streams have to be known by then.
    if (audio) audio_.emplace(path_.string(), *audio, *format_);
    if (const int error = avio_open(&format_->pb, temporary_.c_str(), AVIO_FLAG_WRITE); error < 0) {
        Fail("cannot be written", error);
    }
    if (const int error = avformat_write_header(format_, nullptr); error < 0) {
        Fail("cannot be written", error);
    }
}

void VideoMuxer::WriteVideo(AVPacket& packet) {
    if (audio_) {
        // Audio that starts before this packet is shown, so that the two stay interleaved.
        const int64_t at = packet.pts == AV_NOPTS_VALUE ? packet.dts : packet.pts;
        // In seconds: with a time base of 1/25, a packet at 50 lets audio up to 2.0 s go first.
        audio_->CopyUntil(av_q2d(encoderBase_) * double(at));
    }
    av_packet_rescale_ts(&packet, encoderBase_, video_->time_base);
    packet.stream_index = video_->index;
    // Takes over the packet's reference and leaves the packet blank, so the caller cannot use its
    // data afterwards.
    if (const int error = av_interleaved_write_frame(format_, &packet); error < 0) {
        Fail("cannot be written", error);
    }
}

// The remaining audio has to precede the trailer, which flushes the packets still queued for
// interleaving. Closing can reveal a write error in buffered data, so its result counts as well;
// it also nulls pb, which keeps the destructor from closing twice.
void VideoMuxer::Finish() {
    if (audio_) audio_->CopyAll();
    if (const int error = av_write_trailer(format_); error < 0) Fail("cannot be written", error);
    if (const int error = avio_closep(&format_->pb); error < 0) Fail("cannot be written", error);
}

}  // namespace afterglaze::cli
