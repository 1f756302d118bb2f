// GIF frames with a palette made from the whole clip, as libavfilter's palettegen makes one
// and paletteuse maps onto it, so that flat colours come back within a level. The palette
// needs every frame before the first can be mapped: the frames wait as RGB in an unnamed file
// beside the output (removed as soon as it is opened, so nothing is left whatever ends the
// tool), which keeps the memory to a frame whatever the clip's length.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>

#include "cli/frames/frame_rate.h"
#include "cli/video/libav_handles.h"
#include "cli/video/video_description.h"

namespace afterglaze::cli {

class GifPalette {
  public:
    // Throws CliError naming `path`, the output. The frames wait in an unnamed file made at
    // `heldPath` and removed from the folder at once.
    GifPalette(const std::filesystem::path& path, const std::filesystem::path& heldPath, int width,
               int height, FrameRate rate, SampleAspect aspect);
    ~GifPalette();
    GifPalette(const GifPalette&) = delete;
    GifPalette& operator=(const GifPalette&) = delete;

    // A frame of RGB24, the next in order.
    void Hold(const AVFrame& rgb);
    // Every frame held, in order, on the clip's palette (PAL8).
    void Replay(const std::function<void(AVFrame&)>& take);

  private:
    [[noreturn]] void Fail(const std::string& what, int error) const;
    // Frames waiting in `sink`, each handed to take.
    void Drain(AVFilterContext* sink, AVFrame& out, const std::function<void(AVFrame&)>& take);

    std::string path_;
    int width_, height_;
    FrameRate rate_;
    SampleAspect aspect_;
    std::FILE* held_ = nullptr;
    int64_t frames_ = 0;
    FilterGraph statistics_;  // palettegen, fed as frames are held
    AVFilterContext* statisticsIn_ = nullptr;
    AVFilterContext* statisticsOut_ = nullptr;
};

}  // namespace afterglaze::cli
