/*
 * Makes a GIF's frames in two passes over the same pictures. Hold writes each RGB frame to a
 * temporary file and also feeds it to a palettegen graph. Replay ends that graph to obtain the one
 * palette, builds a second graph around paletteuse, and sends the frames read back from the file
 * through it to the caller. Both passes rely on the same row size and on the count of frames held,
 * so each Hold must come before Replay, which can run only once.
 */
#include "cli/video/gif_palette.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/pixdesc.h>
}

#include <cerrno>
#include <cstring>

#include "cli/cli_error.h"
#include "cli/video/video_log.h"

namespace afterglaze::cli {
namespace {

std::string BufferArgs(int width, int height, AVPixelFormat format, FrameRate rate,
                       SampleAspect aspect) {
    return "video_size=" + std::to_string(width) + "x" + std::to_string(height) +
           ":pix_fmt=" + av_get_pix_fmt_name(format) + ":time_base=" + std::to_string(rate.den) +
           "/" + std::to_string(rate.num) + ":pixel_aspect=" + std::to_string(aspect.num) + "/" +
           std::to_string(aspect.den);
}

}  // namespace

void GifPalette::Fail(const std::string& what, int error) const {
    throw CliError(path_ + ": the GIF palette cannot be made: " + what + ": " + LibavReason(error));
}

GifPalette::GifPalette(const std::filesystem::path& path, const std::filesystem::path& heldPath,
                       int width, int height, FrameRate rate, SampleAspect aspect)
    : path_(path.string()), width_(width), height_(height), rate_(rate), aspect_(aspect) {
    held_ = std::fopen(heldPath.c_str(), "w+b");
    if (!held_) {
        throw CliError(path_ +
                       ": the frames cannot be held for the palette: " + std::strerror(errno));
    }
    std::error_code ignored;
    // An open file outlives its name on Linux: the data stays readable through held_ until that is
    // closed.
    std::filesystem::remove(heldPath, ignored);

    statistics_.reset(avfilter_graph_alloc());
    if (!statistics_) throw std::bad_alloc();
    const std::string args = BufferArgs(width, height, AV_PIX_FMT_RGB24, rate, aspect);
    AVFilterContext* generate = nullptr;
    // Each step runs only if those before it succeeded, so `error` still holds the first failure
    // when it is tested at the end.
    int error = avfilter_graph_create_filter(&statisticsIn_, avfilter_get_by_name("buffer"), "in",
                                             args.c_str(), nullptr, statistics_.get());
    if (error >= 0) {
        error = avfilter_graph_create_filter(&generate, avfilter_get_by_name("palettegen"),
                                             "palettegen", nullptr, nullptr, statistics_.get());
    }
    if (error >= 0) {
        error = avfilter_graph_create_filter(&statisticsOut_, avfilter_get_by_name("buffersink"),
                                             "out", nullptr, nullptr, statistics_.get());
    }
    if (error >= 0) error = avfilter_link(statisticsIn_, 0, generate, 0);
    if (error >= 0) error = avfilter_link(generate, 0, statisticsOut_, 0);
    if (error >= 0) error = avfilter_graph_config(statistics_.get(), nullptr);
    if (error < 0) Fail("palettegen", error);
}

GifPalette::~GifPalette() {
    if (held_) std::fclose(held_);
}

void GifPalette::Hold(const AVFrame& rgb) {
    // Rows are stored without the padding libav may put after them: 100 pixels take 300 bytes here
    // even where linesize is 320. Replay reads by the same measure.
    const size_t rowBytes = size_t(width_) * 3;
    for (int y = 0; y < height_; ++y) {
        if (std::fwrite(rgb.data[0] + ptrdiff_t(y) * rgb.linesize[0], 1, rowBytes, held_) !=
            rowBytes) {
            throw CliError(path_ +
                           ": the frames cannot be held for the palette: " + std::strerror(errno));
        }
    }
    ++frames_;
    // The palette's statistics take the frame as it is; the buffer stays ours.
    AVFrame* frame = const_cast<AVFrame*>(&rgb);
    // Without KEEP_REF the graph would take the reference over and leave the caller's frame empty.
    const int error =
        av_buffersrc_add_frame_flags(statisticsIn_, frame, AV_BUFFERSRC_FLAG_KEEP_REF);
    if (error < 0) Fail("palettegen", error);
}

// `out` is emptied after each call of `take`, which must make its own reference to anything it
// keeps. EAGAIN means the graph wants more input, EOF that it has finished; neither is an error.
void GifPalette::Drain(AVFilterContext* sink, AVFrame& out,
                       const std::function<void(AVFrame&)>& take) {
    for (;;) {
        const int error = av_buffersink_get_frame(sink, &out);
        if (error == AVERROR(EAGAIN) || error == AVERROR_EOF) return;
        if (error < 0) Fail("paletteuse", error);
        take(out);
        av_frame_unref(&out);
    }
}

void GifPalette::Replay(const std::function<void(AVFrame&)>& take) {
    Frame palette(av_frame_alloc());
    if (!palette) throw std::bad_alloc();
    // A null frame marks the end of the clip; palettegen gives its palette only then.
    int error = av_buffersrc_add_frame(statisticsIn_, nullptr);
    if (error >= 0) error = av_buffersink_get_frame(statisticsOut_, palette.get());
    if (error < 0) Fail("palettegen", error);

    FilterGraph mapping(avfilter_graph_alloc());
    if (!mapping) throw std::bad_alloc();
    AVFilterContext *in = nullptr, *paletteIn = nullptr, *use = nullptr, *out = nullptr;
    const std::string frameArgs = BufferArgs(width_, height_, AV_PIX_FMT_RGB24, rate_, aspect_);
    // Size and format are read from the palette frame now, because handing it to the graph below
    // empties it.
    const std::string paletteArgs =
        BufferArgs(palette->width, palette->height, AVPixelFormat(palette->format), rate_, {1, 1});
    const AVFilter* buffer = avfilter_get_by_name("buffer");
    error =
        avfilter_graph_create_filter(&in, buffer, "in", frameArgs.c_str(), nullptr, mapping.get());
    if (error >= 0) {
        error = avfilter_graph_create_filter(&paletteIn, buffer, "palette", paletteArgs.c_str(),
                                             nullptr, mapping.get());
    }
    if (error >= 0) {
        error = avfilter_graph_create_filter(&use, avfilter_get_by_name("paletteuse"), "paletteuse",
                                             nullptr, nullptr, mapping.get());
    }
    if (error >= 0) {
        error = avfilter_graph_create_filter(&out, avfilter_get_by_name("buffersink"), "out",
                                             nullptr, nullptr, mapping.get());
    }
    if (error >= 0) error = avfilter_link(in, 0, use, 0);
    // paletteuse takes the pictures on its first input and the palette on its second.
    if (error >= 0) error = avfilter_link(paletteIn, 0, use, 1);
    if (error >= 0) error = avfilter_link(use, 0, out, 0);
    if (error >= 0) error = avfilter_graph_config(mapping.get(), nullptr);
    if (error >= 0) error = av_buffersrc_add_frame(paletteIn, palette.get());
    // Ending the palette input tells paletteuse that no other palette follows, so this one holds
    // for every frame.
    if (error >= 0) error = av_buffersrc_add_frame(paletteIn, nullptr);
    if (error < 0) Fail("paletteuse", error);

    Frame rgb(av_frame_alloc());
    Frame mapped(av_frame_alloc());
    if (!rgb || !mapped) throw std::bad_alloc();
    const size_t rowBytes = size_t(width_) * 3;
    // Back to the first frame; C also requires a reposition between writing a stream and reading
    // it.
    std::rewind(held_);
    for (int64_t i = 0; i < frames_; ++i) {
        // Set afresh each time, with a new buffer, because the graph takes the frame over and
        // resets it.
        rgb->width = width_;
        rgb->height = height_;
        rgb->format = AV_PIX_FMT_RGB24;
        if ((error = av_frame_get_buffer(rgb.get(), 0)) < 0) Fail("paletteuse", error);
        for (int y = 0; y < height_; ++y) {
            if (std::fread(rgb->data[0] + ptrdiff_t(y) * rgb->linesize[0], 1, rowBytes, held_) !=
                rowBytes) {
                throw CliError(path_ + ": the frames held for the palette cannot be read back");
            }
        }
        rgb->pts = i;
        rgb->sample_aspect_ratio = {aspect_.num, aspect_.den};
        if ((error = av_buffersrc_add_frame(in, rgb.get())) < 0) Fail("paletteuse", error);
        // Emptied after each frame, so mapped pictures do not pile up in the sink.
        Drain(out, *mapped, take);
    }
    // The end of input releases any frame the graph still holds back, which the last Drain
    // collects.
    if ((error = av_buffersrc_add_frame(in, nullptr)) < 0) Fail("paletteuse", error);
    Drain(out, *mapped, take);
}

}  // namespace afterglaze::cli
