// What a lane's OpenImageIO reader or writer holds beside the frame, for the ring's budget
// (frame_pipeline.h): the strip of samples the tool converts, the library's copy of it in the
// file's type, and the codec's blocks in flight. OpenEXR keeps two blocks per thread of its
// pool for every open file, each uncompressed and compressed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace afterglaze::cli {

// About the samples a reader or writer converts at a time.
inline constexpr size_t kStillStripBytes = size_t{4} << 20;

// Scanlines in one OpenEXR block under `compression` (a name without its level).
int64_t ExrBlockLines(std::string_view compression);

// For a frame `width` pixels wide and of `pixels` pixels in all, in OpenImageIO's format
// `format` with `compression` (empty: the format's first), with the pools as
// UseOpenImageIoThreads last sized them.
int64_t OiioLaneBytes(std::string_view format, std::string_view compression, int64_t width,
                      int64_t pixels);

}  // namespace afterglaze::cli
