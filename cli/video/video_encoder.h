// An encoder opened for a video output: the codec's own options and quality, its threads, the
// frame rate as the time base, and the colour description and sample aspect the frames carry.
#pragma once

#include <string>

#include "cli/frames/frame_rate.h"
#include "cli/video/libav_handles.h"
#include "cli/video/video_codecs.h"
#include "cli/video/video_description.h"

namespace afterglaze::cli {

struct EncoderSettings {
    int width = 0;
    int height = 0;
    int depth = 8;
    FrameRate rate;
    VideoColour colour;  // as the frames are converted and tagged (TaggedColour)
    SampleAspect aspect;
    int threads = 0;            // 0: the encoder's own choice
    bool globalHeader = false;  // the container keeps the codec's headers itself
};

// The colour description an output of `encoding` carries for frames of `input`'s: YUV codecs
// convert with the input's matrix and range (BT.709 or BT.601 by the height, as players assume,
// where the input names none or the codec cannot say it; limited range where the codec cannot
// say full); RGB codecs store RGB. Primaries
// and transfer stay as they are: nothing converts them. GIF holds no description.
VideoColour TaggedColour(const VideoEncoding& encoding, const VideoColour& input, int height);

// Throws CliError starting with `path` and saying why the encoder cannot be opened.
CodecContext OpenEncoder(const std::string& path, const VideoEncoding& encoding,
                         const EncoderSettings& settings);

}  // namespace afterglaze::cli
