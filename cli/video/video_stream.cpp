#include "cli/video/video_stream.h"

#include <cmath>
#include <vector>

#include "cli/cli_error.h"
#include "cli/video/video_colour.h"
#include "cli/video/video_log.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/display.h>
#include <libavutil/parseutils.h>
#include <libavutil/pixdesc.h>
}

namespace afterglaze::cli {
namespace {

int OnInterruptCheck(void* stop) {
    return stop && static_cast<const std::atomic<bool>*>(stop)->load() ? 1 : 0;
}

// The first video stream that is a picture sequence, not a cover image.
int FindVideoStream(const AVFormatContext& format) {
    for (unsigned i = 0; i < format.nb_streams; ++i) {
        const AVStream& stream = *format.streams[i];
        if (stream.codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
            !(stream.disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            return int(i);
        }
    }
    return -1;
}

std::string AudioCodec(const AVFormatContext& format) {
    for (unsigned i = 0; i < format.nb_streams; ++i) {
        const AVCodecParameters& parameters = *format.streams[i]->codecpar;
        if (parameters.codec_type == AVMEDIA_TYPE_AUDIO)
            return avcodec_get_name(parameters.codec_id);
    }
    return "";
}

std::optional<FrameRate> UsableRate(AVRational rate) {
    if (rate.num <= 0 || rate.den <= 0 || av_cmp_q(rate, AVRational{1000, 1}) > 0) {
        return std::nullopt;
    }
    av_reduce(&rate.num, &rate.den, rate.num, rate.den, INT32_MAX);
    return FrameRate{rate.num, rate.den};
}

// The stream's own rate, as ffprobe gives it: r_frame_rate, else avg_frame_rate.
std::optional<FrameRate> OwnRate(const AVStream& stream) {
    if (auto rate = UsableRate(stream.r_frame_rate)) return rate;
    return UsableRate(stream.avg_frame_rate);
}

// How players turn the frames upright from the stream's display matrix: the rotation, and a
// flip where the matrix mirrors too. Quarter turns only.
struct Orientation {
    std::string filters;
    bool sideways = false;  // a quarter turn: width and height trade places
};

Orientation OrientationOf(const AVStream& stream, const std::string& path) {
    size_t size = 0;
    const auto* matrix = reinterpret_cast<const int32_t*>(
        av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, &size));
    if (!matrix || size < 9 * sizeof(int32_t)) return {};
    // The matrix turns counter-clockwise; players turn the picture the other way round.
    double turn = -std::round(av_display_rotation_get(matrix));
    if (std::isnan(turn)) return {};
    turn -= 360 * std::floor(turn / 360 + 0.9 / 360);
    if (std::fabs(turn - 90) < 1)
        return {matrix[3] > 0 ? "transpose=dir=cclock_flip" : "transpose=dir=clock", true};
    if (std::fabs(turn - 270) < 1)
        return {matrix[3] < 0 ? "transpose=dir=clock_flip" : "transpose=dir=cclock", true};
    if (std::fabs(turn - 180) < 1) {
        std::string filters;
        if (matrix[0] < 0) filters = "hflip";
        if (matrix[4] < 0) filters += filters.empty() ? "vflip" : ",vflip";
        return {filters, false};
    }
    if (std::fabs(turn) < 1 || std::fabs(turn - 360) < 1)
        return {matrix[4] < 0 ? "vflip" : "", false};
    throw CliError(path + ": its display rotation of " + std::to_string(int(turn)) +
                   " degrees is not a quarter turn, which the tool cannot apply");
}

// The end of the video stream as the container declares it, in the stream's time base: its
// own duration, or for a file of one stream the file's, or the track's duration tag
// (Matroska); nullopt when it declares none.
std::optional<int64_t> DeclaredEnd(const AVFormatContext& format, const AVStream& stream,
                                   int64_t start) {
    if (stream.duration > 0 && stream.duration != AV_NOPTS_VALUE) return start + stream.duration;
    if (const AVDictionaryEntry* tag = av_dict_get(stream.metadata, "DURATION", nullptr, 0)) {
        int64_t micro = 0;
        if (av_parse_time(&micro, tag->value, 1) == 0 && micro > 0) {
            return start + av_rescale_q(micro, AV_TIME_BASE_Q, stream.time_base);
        }
    }
    if (format.nb_streams == 1 && format.duration > 0 && format.duration != AV_NOPTS_VALUE) {
        return start + av_rescale_q(format.duration, AV_TIME_BASE_Q, stream.time_base);
    }
    return std::nullopt;
}

// The tick of the constant-rate clock nearest to `pts`, as the fps filter rounds it.
int64_t Tick(int64_t pts, AVRational timeBase, const FrameRate& rate) {
    const AVRational tick{int(rate.den), int(rate.num)};
    return av_rescale_q_rnd(pts, timeBase, tick,
                            AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
}

// Every packet of the video stream, read but not decoded.
struct Scan {
    struct Shown {
        int64_t pts;
        int64_t end;
    };
    int64_t packets = 0;       // every packet, those an edit list hides among them
    std::vector<Shown> shown;  // the frames with a time to show them
    bool timed = true;         // every frame shown had one
    int64_t firstDts = INT64_MAX;
    int64_t endDts = INT64_MIN;  // where the next packet would have been decoded
    std::string damage;          // why the packets stopped early; empty: at the end
};

Scan ScanPackets(AVFormatContext& format, const AVStream& stream, int64_t frameTime) {
    Scan scan;
    AVPacket* packet = av_packet_alloc();
    if (!packet) throw std::bad_alloc();
    for (;;) {
        const int read = av_read_frame(&format, packet);
        if (read == AVERROR_EOF) break;
        if (read < 0) {
            scan.damage = ErrorText(read);
            break;
        }
        if (packet->stream_index == stream.index) {
            if (packet->flags & AV_PKT_FLAG_CORRUPT) {
                scan.damage = "a packet is cut short";
                av_packet_unref(packet);
                break;
            }
            ++scan.packets;
            if (!(packet->flags & AV_PKT_FLAG_DISCARD)) {
                const int64_t duration = packet->duration > 0 ? packet->duration : frameTime;
                if (packet->pts != AV_NOPTS_VALUE) {
                    scan.shown.push_back({packet->pts, packet->pts + duration});
                } else {
                    scan.timed = false;
                }
                if (packet->dts != AV_NOPTS_VALUE) {
                    scan.firstDts = std::min(scan.firstDts, packet->dts);
                    scan.endDts = std::max(scan.endDts, packet->dts + duration);
                }
            }
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    return scan;
}

// When the frames the decoder delivers show, in the stream's time base.
struct Placement {
    int64_t frames = 0;
    int64_t firstPts = INT64_MAX;
    int64_t endPts = INT64_MIN;
};

// `cut`: the file stops early. A lost packet shows no earlier than it would have been
// decoded, so the frames before the next decoding time are all there; those after may miss a
// B frame between them, which nothing is to stand in for.
Placement Place(const Scan& scan, int64_t delay, bool cut) {
    Placement placed;
    if (!scan.timed) {
        // A packet without a time to show it (AVI's frames among B frames): the decoding times
        // stand in for all, the decoder's delay later.
        if (scan.firstDts > scan.endDts) return placed;
        return {int64_t(scan.shown.size()), scan.firstDts + delay, scan.endDts + delay};
    }
    const int64_t cutoff = cut && scan.endDts != INT64_MIN ? scan.endDts : INT64_MAX;
    for (const Scan::Shown& frame : scan.shown) {
        if (frame.pts >= cutoff) continue;
        ++placed.frames;
        placed.firstPts = std::min(placed.firstPts, frame.pts);
        placed.endPts = std::max(placed.endPts, frame.end);
    }
    return placed;
}

// The frames' size, rate, depth, colour and aspect, and the audio's codec.
VideoFacts Describe(const AVFormatContext& format, const AVStream& stream,
                    const Orientation& orientation, const VideoRequest& request) {
    const AVCodecParameters& parameters = *stream.codecpar;
    VideoFacts facts;
    facts.width = orientation.sideways ? parameters.height : parameters.width;
    facts.height = orientation.sideways ? parameters.width : parameters.height;
    facts.rate = request.fps ? *request.fps : OwnRate(stream).value_or(FrameRate{});
    const auto* pixels = av_pix_fmt_desc_get(AVPixelFormat(parameters.format));
    facts.nativeDepth = pixels && pixels->comp[0].depth > 8 ? 16 : 8;
    facts.colour = DecodingColour(parameters);
    AVRational aspect = av_guess_sample_aspect_ratio(const_cast<AVFormatContext*>(&format),
                                                     const_cast<AVStream*>(&stream), nullptr);
    if (aspect.num > 0 && aspect.den > 0) {
        av_reduce(&aspect.num, &aspect.den, aspect.num, aspect.den, INT32_MAX);
        facts.aspectKnown = true;
        facts.aspect = orientation.sideways ? SampleAspect{aspect.den, aspect.num}
                                            : SampleAspect{aspect.num, aspect.den};
    }
    facts.audioCodec = AudioCodec(format);
    return facts;
}

}  // namespace

std::string ErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

FormatContext OpenFormat(const std::string& path, const std::atomic<bool>* stop) {
    CaptureFfmpegLog();
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) throw std::bad_alloc();
    raw->interrupt_callback = {OnInterruptCheck, const_cast<std::atomic<bool>*>(stop)};
    // "file:" keeps a name from being read as another protocol ("pipe:", "http:").
    const int opened = avformat_open_input(&raw, ("file:" + path).c_str(), nullptr, nullptr);
    if (opened < 0) {
        if (opened == AVERROR(ENOENT)) throw CliError(path + ": no such file");
        throw CliError(path + ": cannot be read as a video (" + ErrorText(opened) + ")");
    }
    FormatContext format(raw);
    const int probed = avformat_find_stream_info(format.get(), nullptr);
    if (probed < 0) {
        throw CliError(path + ": cannot be read as a video (" + ErrorText(probed) + ")");
    }
    return format;
}

std::string ShortfallMessage(const std::string& path, int readable, int declared,
                             const std::string& why) {
    const std::string cause = "; it is cut short or damaged (" + why + ")";
    if (declared <= readable) {
        return path + ": it is cut short or damaged (" + why + ") after " +
               std::to_string(readable) + " frames; --frames 0-" + std::to_string(readable - 1) +
               " renders those";
    }
    if (readable <= 0) {
        return path + ": none of the " + std::to_string(declared) +
               " frames it declares can be read" + cause;
    }
    return path + ": only " + std::to_string(readable) + " of the " + std::to_string(declared) +
           " frames it declares can be read" + cause + "; --frames 0-" +
           std::to_string(readable - 1) + " renders those";
}

VideoStream ScanVideoStream(const VideoRequest& request) {
    const std::string& path = request.path;
    FormatContext format = OpenFormat(path, request.stop);
    VideoStream video;
    video.index = FindVideoStream(*format);
    if (video.index < 0) throw CliError(path + ": there is no video stream in it");
    const AVStream& stream = *format->streams[video.index];
    const AVCodecParameters& parameters = *stream.codecpar;
    if (parameters.width <= 0 || parameters.height <= 0) {
        throw CliError(path + ": the video's frame size is unknown");
    }
    const Orientation orientation = OrientationOf(stream, path);
    video.orientation = orientation.filters;
    video.facts = Describe(*format, stream, orientation, request);
    VideoFacts& facts = video.facts;
    const AVDictionaryEntry* alpha = av_dict_get(stream.metadata, "alpha_mode", nullptr, 0);
    video.alphaBeside =
        parameters.codec_id == AV_CODEC_ID_VP9 && alpha && std::string(alpha->value) == "1";

    // A frame's time where packets give none: the stream's own rate, else the read rate.
    const FrameRate frameRate = OwnRate(stream).value_or(facts.rate);
    const int64_t frameTime = std::max<int64_t>(
        1, av_rescale_q(1, AVRational{int(frameRate.den), int(frameRate.num)}, stream.time_base));
    const Scan scan = ScanPackets(*format, stream, frameTime);
    if (request.stop && request.stop->load()) throw CliError(path + ": reading was stopped");
    const int64_t delay = parameters.video_delay * frameTime;
    Placement placed = Place(scan, delay, !scan.damage.empty());
    if (placed.frames == 0) throw CliError(path + ": the video has no frames");
    const int64_t first = Tick(placed.firstPts, stream.time_base, facts.rate);
    auto framesOf = [&](const Placement& placement) {
        return int(
            std::max<int64_t>(0, Tick(placement.endPts, stream.time_base, facts.rate) - first));
    };
    facts.frames = framesOf(placed);
    if (facts.frames == 0) throw CliError(path + ": the video has no frames");

    // What the container declares, in frames at the read rate: its frame count or its length.
    const int64_t start = stream.start_time != AV_NOPTS_VALUE ? stream.start_time : placed.firstPts;
    const std::optional<int64_t> declaredEnd = DeclaredEnd(*format, stream, start);
    int declared = facts.frames;
    std::string why = scan.damage;
    if (declaredEnd) {
        // Half a frame of slack at the read rate: containers round their durations.
        const int64_t ticks = Tick(*declaredEnd, stream.time_base, facts.rate) - first;
        const int64_t halfFrame = av_rescale_q(
            1, AVRational{int(facts.rate.den), int(2 * facts.rate.num)}, stream.time_base);
        if (*declaredEnd - placed.endPts > halfFrame && ticks > facts.frames) {
            declared = int(ticks);
            if (why.empty()) why = "its frames end before its declared length";
        }
    }
    // A frame count where the container declares no length: AVI counts the empty chunks that
    // repeat a frame, which its length already holds.
    if (!declaredEnd && stream.nb_frames > 0 && scan.packets < stream.nb_frames) {
        if (declared == facts.frames) {
            declared = int(av_rescale(facts.frames, stream.nb_frames, scan.packets));
        }
        if (why.empty()) {
            why = std::to_string(scan.packets) + " of its " + std::to_string(stream.nb_frames) +
                  " packets are there";
        }
    }
    if (!why.empty() && scan.damage.empty()) {
        // The packets ended without a fault, but short of the declared end: a cut all the same.
        placed = Place(scan, delay, true);
        facts.frames = framesOf(placed);
    }
    video.firstPts = placed.firstPts;
    video.endPts = placed.endPts;
    video.shownFrames = placed.frames;
    video.frameTime = frameTime;
    video.declaredFrames = declared;
    if (!why.empty() && (!request.frames || request.frames->last >= facts.frames)) {
        throw CliError(ShortfallMessage(path, facts.frames, declared, why));
    }
    if (request.frames && request.frames->last >= facts.frames) {
        throw CliError(path + ": --frames " + std::to_string(request.frames->first) + "-" +
                       std::to_string(request.frames->last) +
                       " reaches past the clip, whose frames are 0-" +
                       std::to_string(facts.frames - 1) + " at " + facts.rate.Text() + " fps");
    }
    return video;
}

}  // namespace afterglaze::cli
