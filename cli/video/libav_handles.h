// Owners of FFmpeg's objects, freed the way each library asks, and its error codes as words.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <memory>
#include <string>

namespace afterglaze::cli {

// Deleters for the unique_ptr aliases below, which call them only for a non-null pointer. Most of
// FFmpeg's free functions take the pointer's address in order to null it; here that nulls just the
// deleter's own parameter.
struct CodecContextFree {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
// libswscale's function takes the pointer itself, not its address.
struct ScalerFree {
    void operator()(SwsContext* scaler) const { sws_freeContext(scaler); }
};
struct FilterGraphFree {
    void operator()(AVFilterGraph* graph) const { avfilter_graph_free(&graph); }
};
// Closes the input file as well as freeing the context, so it suits only contexts from
// avformat_open_input.
struct InputFormatClose {
    void operator()(AVFormatContext* format) const { avformat_close_input(&format); }
};

using CodecContext = std::unique_ptr<AVCodecContext, CodecContextFree>;
using Frame = std::unique_ptr<AVFrame, FrameFree>;
using Packet = std::unique_ptr<AVPacket, PacketFree>;
using Scaler = std::unique_ptr<SwsContext, ScalerFree>;
using FilterGraph = std::unique_ptr<AVFilterGraph, FilterGraphFree>;
using InputFormat = std::unique_ptr<AVFormatContext, InputFormatClose>;

// "Invalid argument", as av_strerror puts an AVERROR.
inline std::string AvErrorText(int error) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    // The result needs no check: for a code it does not know, av_strerror still writes a generic
    // message.
    av_strerror(error, text, sizeof text);
    return text;
}

}  // namespace afterglaze::cli
