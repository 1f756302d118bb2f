#include "cli/stills/oiio_read.h"

#include <OpenImageIO/imageio.h>
#include <OpenImageIO/parallel.h>

#include <array>
#include <atomic>
#include <vector>

#include "cli/cli_error.h"
#include "cli/frames/image.h"
#include "cli/stills/half_rows.h"
#include "cli/stills/header_guard.h"
#include "cli/stills/lane_memory.h"
#include "cli/stills/oiio_setup.h"
#include "cli/stills/still_samples.h"

namespace afterglaze::cli {
namespace {

constexpr size_t kStripBytes = kStillStripBytes;
constexpr int64_t kRowsATask = 16;

// Formats whose alpha OpenImageIO hands over as stored, without saying it is unassociated,
// although the format keeps it straight.
bool KeepsStraightAlpha(std::string_view format) {
    // Read must not divide the colour of these formats by alpha, which would brighten every
    // translucent pixel.
    return format == "dpx" || format == "bmp" || format == "ico";
}

// Samples a pixel holds from the lowest channel used to the highest, given where R, G, B and
// A are among them.
size_t SampleCount(const std::array<int, 4>& at) {
    return size_t(*std::max_element(at.begin(), at.end())) + 1;
}

// The order of the names decides, not the order of the channels: with {"R", "r"} an upper-case
// match wins even if "r" comes earlier in the file.
int FindChannel(const OIIO::ImageSpec& layout, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const int index = layout.channelindex(name);
        if (index >= 0) return index;
    }
    return -1;
}

// Where red, green, blue and alpha come from among the file's channels (-1: none).
std::array<int, 4> ChooseChannels(const OIIO::ImageSpec& layout) {
    // The library's own choice of alpha comes first; the names are a fallback for files where it
    // marks none.
    const int alpha =
        layout.alpha_channel >= 0 ? layout.alpha_channel : FindChannel(layout, {"A", "a"});
    std::array<int, 3> rgb = {FindChannel(layout, {"R", "r"}), FindChannel(layout, {"G", "g"}),
                              FindChannel(layout, {"B", "b"})};
    // One missing colour discards the named ones as well. A file with only R and G has two colour
    // channels and no Y, so it ends up grey, with R in all three places.
    if (rgb[0] < 0 || rgb[1] < 0 || rgb[2] < 0) {
        std::vector<int> colour;
        for (int c = 0; c < layout.nchannels; ++c) {
            if (c != alpha) colour.push_back(c);
        }
        const int grey = FindChannel(layout, {"Y", "y"});
        if (grey >= 0) {
            rgb = {grey, grey, grey};
        } else if (colour.size() >= 3) {
            // Without usable names, the first three channels other than alpha are taken in file
            // order.
            rgb = {colour[0], colour[1], colour[2]};
        } else if (!colour.empty()) {
            rgb = {colour[0], colour[0], colour[0]};
        } else {
            // Nothing but alpha is left, or no channel at all; Read turns this into an error.
            rgb = {-1, -1, -1};
        }
    }
    return {rgb[0], rgb[1], rgb[2], alpha};
}

// A row converter from one that converts a pixel.
template <typename T, typename Convert>
auto ForEachPixel(Convert convert) {
    return
        [convert](const T* samples, size_t pixels, const std::array<int, 4>& at, uint16_t* rgba) {
            const size_t count = SampleCount(at);
            for (size_t x = 0; x < pixels; ++x) convert(samples + x * count, at, rgba + x * 4);
        };
}

class OiioReader {
  public:
    explicit OiioReader(const std::filesystem::path& path) : path_(path) {
        SetUpOpenImageIo();
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) Fail("no such file");
        if (std::filesystem::is_directory(path, ec)) Fail("is a directory, not an image file");
        if (const std::string problem = HeaderProblem(path, MaxReadPixels()); !problem.empty()) {
            Fail("is damaged (" + problem + ")");
        }
        OIIO::ImageSpec config;
        // Straight alpha stays as stored instead of being multiplied in by the library.
        config.attribute("oiio:UnassociatedAlpha", 1);
        input_ = OIIO::ImageInput::open(path.string(), &config);
        if (!input_) {
            Fail("cannot be read as an image (" +
                 OpenImageIoError(OIIO::geterror(), "no reader knows it") + ")");
        }
        (void)OIIO::geterror();
        layout_ = input_->spec();
        if (layout_.deep) Fail("is a deep image; only flat images can be rendered");
        header_.width = layout_.full_width;
        header_.height = layout_.full_height;
        const OIIO::TypeDesc::BASETYPE type = OIIO::TypeDesc::BASETYPE(layout_.format.basetype);
        floating_ = layout_.format.is_floating_point();
        half_ = layout_.format == OIIO::TypeDesc::HALF && layout_.channelformats.empty();
        bits_ = layout_.get_int_attribute("oiio:BitsPerSample", int(layout_.format.size()) * 8);
        if (type == OIIO::TypeDesc::UINT32 || type == OIIO::TypeDesc::INT32) bits_ = 16;
        bits_ = std::clamp(bits_, 1, 16);
        header_.depth = !floating_ && bits_ <= 8 ? 8 : 16;
        for (long long side :
             {layout_.full_width, layout_.full_height, layout_.width, layout_.height}) {
            if (side <= 0) Fail("has no pixels");
        }
        if ((long long)layout_.full_width * layout_.full_height > MaxReadPixels() ||
            (long long)layout_.width * layout_.height > MaxReadPixels()) {
            Fail("is too large (" + std::to_string(layout_.full_width) + "x" +
                 std::to_string(layout_.full_height) + ")");
        }
        // Only once the size is known to be sane: a header's sides may be anything.
        header_.laneBytes =
            OiioLaneBytes(input_->format_name(), layout_.get_string_attribute("compression"),
                          std::max(layout_.width, layout_.full_width),
                          std::max(int64_t(layout_.width) * layout_.height,
                                   int64_t(layout_.full_width) * layout_.full_height));
    }

    // The library keeps the errors of every reader it tried on this thread, even when one
    // succeeded, and lets the text grow until it is asked for.
    ~OiioReader() { (void)OIIO::geterror(); }
    OiioReader(const OiioReader&) = delete;
    OiioReader& operator=(const OiioReader&) = delete;

    const StillHeader& header() const { return header_; }

    StillMetadata Metadata() const {
        StillMetadata metadata;
        // An attribute that is absent, or held as a type other than float, stays unset rather than
        // becoming zero.
        auto number = [&](const char* name) -> std::optional<float> {
            const OIIO::ParamValue* value = layout_.find_attribute(name, OIIO::TypeFloat);
            if (!value) return std::nullopt;
            return value->get_float();
        };
        metadata.pixelAspect = number("PixelAspectRatio");
        metadata.xResolution = number("XResolution");
        metadata.yResolution = number("YResolution");
        // A unit says nothing without a resolution, so it is looked up only when there is one.
        if (metadata.xResolution || metadata.yResolution) {
            metadata.resolutionUnit = layout_.get_string_attribute("ResolutionUnit");
        }
        return metadata;
    }

    StillNotes Read(const StillRowReceiver& receiver) {
        const std::array<int, 4> channels = ChooseChannels(layout_);
        if (channels[0] < 0) Fail("has no colour channels");
        const bool hasAlpha = channels[3] >= 0;
        const std::string format = input_->format_name();
        const bool associated = hasAlpha &&
                                layout_.get_int_attribute("oiio:UnassociatedAlpha", 0) == 0 &&
                                !KeepsStraightAlpha(format);
        // OpenImageIO 2.4 drops the last sample of a 10-bit RGBA DPX row whose sample count
        // leaves one over a group of three: refuse rather than render a wrong last column.
        if (format == "dpx" && bits_ == 10 && layout_.nchannels == 4 && layout_.width % 3 == 1) {
            Fail("is 10-bit RGBA DPX " + std::to_string(layout_.width) +
                 " pixels wide, which this OpenImageIO reads wrongly; convert it to 16 bits");
        }

        StillNotes notes;
        notes.dropped = Dropped(channels);
        receiver.shape(header_);
        std::atomic<bool> clamped{false};
        const int hostMax = MaxChannel(header_.depth);
        if (half_ && (floating_ || associated)) {
            // OpenEXR's own halves, converted here rather than through a float copy.
            const bool rgba = channels == std::array<int, 4>{0, 1, 2, 3};
            Place<uint16_t>(
                OIIO::TypeDesc::HALF, channels, hasAlpha, receiver,
                [&](const uint16_t* samples, size_t pixels, const std::array<int, 4>& at,
                    uint16_t* out) {
                    bool outside = false;
                    if (rgba) {
                        outside = HalfRgbaToHost(samples, pixels, associated, hostMax, out);
                    } else {
                        const size_t count = SampleCount(at);
                        for (size_t x = 0; x < pixels; ++x) {
                            outside |= HalfPixelToHost(samples + x * count, at.data(), associated,
                                                       hostMax, out + x * 4);
                        }
                    }
                    if (outside) clamped = true;
                });
        } else if (floating_ || associated) {
            Place<float>(OIIO::TypeDesc::FLOAT, channels, hasAlpha, receiver,
                         ForEachPixel<float>([&](const float* sample, const std::array<int, 4>& at,
                                                 uint16_t* pixel) {
                             const float alpha = hasAlpha ? sample[at[3]] : 1.0f;
                             for (int c = 0; c < 4; ++c) {
                                 if (at[c] < 0) continue;
                                 float value = sample[at[c]];
                                 if (associated && c < 3) {
                                     value = alpha > 0.0f ? value / alpha : 0.0f;
                                 }
                                 if (!(value >= 0.0f && value <= 1.0f)) clamped = true;
                                 pixel[c] = UnitToHost(value, hostMax);
                             }
                         }));
        } else if (header_.depth == 8) {
            Place<uint8_t>(OIIO::TypeDesc::UINT8, channels, hasAlpha, receiver,
                           ForEachPixel<uint8_t>([](const uint8_t* sample,
                                                    const std::array<int, 4>& at, uint16_t* pixel) {
                               for (int c = 0; c < 4; ++c) {
                                   if (at[c] >= 0) pixel[c] = sample[at[c]];
                               }
                           }));
        } else {
            const uint32_t fileMax = MaxOfBits(bits_);
            Place<uint16_t>(
                OIIO::TypeDesc::UINT16, channels, hasAlpha, receiver,
                ForEachPixel<uint16_t>([fileMax](const uint16_t* sample,
                                                 const std::array<int, 4>& at, uint16_t* pixel) {
                    for (int c = 0; c < 4; ++c) {
                        if (at[c] < 0) continue;
                        pixel[c] = FileToHost(Unscale16(sample[at[c]], fileMax), fileMax);
                    }
                }));
        }
        notes.clamped = clamped.load();
        return notes;
    }

  private:
    // Rows of the data window read at a time: a few MiB of samples, whole tiles or blocks, so that
    // a lane holds a strip of the frame rather than the frame.
    int StripRows(size_t rowBytes) const {
        int rows = int(std::clamp<size_t>(kStripBytes / std::max<size_t>(rowBytes, 1), 1,
                                          size_t(layout_.height)));
        if (layout_.tile_width > 0 && layout_.tile_height > 0) {
            rows = std::max(1, rows / layout_.tile_height) * layout_.tile_height;
        } else if (input_->format_name() == std::string_view("openexr")) {
            // Whole compressed blocks, which OpenEXR's pool decompresses side by side.
            const std::string compression = layout_.get_string_attribute("compression");
            const int block = int(ExrBlockLines(compression.substr(0, compression.find(':'))));
            if (rows > block) rows = rows / block * block;
        }
        return rows;
    }

    // Data-window rows [begin, end) of channels [first, first + count) into `samples`, as
    // `type`. Some readers (TIFF's) report a damaged strip only through the error they leave.
    void ReadStrip(int begin, int end, int first, int count, OIIO::TypeDesc type, void* samples) {
        const int y0 = layout_.y + begin;
        const int y1 = layout_.y + end;
        const bool read =
            layout_.tile_width > 0
                ? input_->read_tiles(0, 0, layout_.x, layout_.x + layout_.width, y0, y1, layout_.z,
                                     layout_.z + std::max(1, layout_.depth), first, first + count,
                                     type, samples)
                : input_->read_scanlines(0, 0, y0, y1, layout_.z, first, first + count, type,
                                         samples);
        std::string error = input_->geterror();
        if (!read || !error.empty()) {
            Fail("is damaged or truncated (" +
                 OpenImageIoError(std::move(error), "its pixels cannot be read") + ")");
        }
    }

    // Hands every row of the display window to the receiver, top to bottom: the data window's
    // pixels converted by convert(samples, pixels, at, their RGBA), the rest transparent, or
    // opaque black where the file has no alpha. Channels are read from the lowest used to the
    // highest; `at` says where among a pixel's samples each of R, G, B, A is (-1: none).
    template <typename T, typename Convert>
    void Place(OIIO::TypeDesc type, const std::array<int, 4>& channels, bool hasAlpha,
               const StillRowReceiver& receiver, Convert convert) {
        int first = layout_.nchannels;
        int last = 0;
        for (int c : channels) {
            if (c < 0) continue;
            first = std::min(first, c);
            last = std::max(last, c);
        }
        const int count = last - first + 1;
        std::array<int, 4> at;
        for (int c = 0; c < 4; ++c) at[c] = channels[c] < 0 ? -1 : channels[c] - first;
        const size_t rowSamples = size_t(layout_.width) * count;
        const int stripRows = StripRows(rowSamples * sizeof(T));
        std::vector<T> samples(rowSamples * size_t(stripRows));
        const uint16_t opaque = uint16_t(MaxChannel(header_.depth));
        std::vector<uint16_t> empty(size_t(header_.width) * 4);
        if (!hasAlpha) {
            for (size_t i = 3; i < empty.size(); i += 4) empty[i] = opaque;
        }
        // Data-window rows [placedBegin, placedEnd) fall in the display window; row y is
        // display row y + shift.
        const int shift = layout_.y - layout_.full_y;
        const int placedBegin = std::clamp(-shift, 0, layout_.height);
        const int placedEnd = std::clamp(header_.height - shift, placedBegin, layout_.height);
        // Data-window columns [placedLeft, placedRight) fall in the display window.
        const int left = layout_.x - layout_.full_x;
        const int placedLeft = std::clamp(-left, 0, layout_.width);
        const int placedRight = std::clamp(header_.width - left, placedLeft, layout_.width);
        for (int r = 0; r < header_.height; ++r) {
            if (r - shift < placedBegin || r - shift >= placedEnd) receiver.row(r, empty.data());
        }
        int stripBegin = placedBegin;
        if (layout_.tile_height > 0)
            stripBegin = stripBegin / layout_.tile_height * layout_.tile_height;
        for (; stripBegin < placedEnd; stripBegin += stripRows) {
            const int stripEnd = std::min(layout_.height, stripBegin + stripRows);
            ReadStrip(stripBegin, stripEnd, first, count, type, samples.data());
            // The strip's rows are converted side by side on the library's pool (none on one
            // thread), each into a row of its own.
            OIIO::parallel_for_chunked(
                std::max(stripBegin, placedBegin), std::min(stripEnd, placedEnd), kRowsATask,
                [&](int64_t begin, int64_t end) {
                    std::vector<uint16_t> row(empty.size());
                    for (int64_t y = begin; y < end; ++y) {
                        std::copy(empty.begin(), empty.end(), row.begin());
                        const T* source = samples.data() + size_t(y - stripBegin) * rowSamples;
                        if (placedRight > placedLeft) {
                            convert(source + size_t(placedLeft) * count,
                                    size_t(placedRight - placedLeft), at,
                                    &row[size_t(layout_.x + placedLeft - layout_.full_x) * 4]);
                        }
                        receiver.row(int(y) + shift, row.data());
                    }
                });
        }
    }

    std::string Dropped(const std::array<int, 4>& channels) {
        std::string channelList;
        for (int c = 0; c < layout_.nchannels; ++c) {
            // A grey channel used for all three colours is found here once and so is not reported
            // as dropped.
            if (std::find(channels.begin(), channels.end(), c) != channels.end()) continue;
            channelList +=
                (channelList.empty() ? "channels " : ", ") + std::string(layout_.channel_name(c));
        }
        int more = 0;
        while (more < 1000 && input_->seek_subimage(more + 1, 0)) ++more;
        // Counting moved the reader to the last subimage, so it must go back to the first before
        // pixels are read. If no seek succeeded there is nothing to undo.
        if (more > 0 && !input_->seek_subimage(0, 0)) {
            Fail("cannot be read (" + OpenImageIoError(input_->geterror(), "lost its place") + ")");
        }
        (void)input_->geterror();  // the failed seek past the last subimage
        std::string dropped = channelList;
        if (more > 0) {
            // An RGBA file with a Z channel and two further subimages gives "channels Z; 2 more
            // subimages". The count stops at 1000.
            dropped += (dropped.empty() ? "" : "; ") + std::to_string(more) + " more subimage" +
                       (more > 1 ? "s" : "");
        }
        return dropped;
    }

    [[noreturn]] void Fail(const std::string& problem) const {
        throw CliError(path_.string() + ": " + problem);
    }

    std::filesystem::path path_;
    std::unique_ptr<OIIO::ImageInput> input_;
    OIIO::ImageSpec layout_;
    StillHeader header_;
    bool floating_ = false;
    bool half_ = false;  // every channel is half
    // Bits per channel in the file, held within 1 to 16; Read uses it for integer samples, not for
    // the scale of floating-point ones.
    int bits_ = 8;
};

}  // namespace

StillHeader ReadOiioHeader(const std::filesystem::path& path) {
    // The header is copied into the result before the temporary reader, which owns it, is
    // destroyed.
    return OiioReader(path).header();
}

StillMetadata ReadOiioMetadata(const std::filesystem::path& path) {
    return OiioReader(path).Metadata();
}

StillNotes ReadOiio(const std::filesystem::path& path, const StillRowReceiver& receiver) {
    return OiioReader(path).Read(receiver);
}

DecodedStill ReadOiio(const std::filesystem::path& path) {
    DecodedStill frame;
    const StillRowReceiver receiver{
        [&](const StillHeader& header) {
            frame.image = Image(header.width, header.height, header.depth);
        },
        [&](int row, const uint16_t* rgba) {
            std::copy(rgba, rgba + size_t(frame.image.width) * 4, frame.image.Pixel(0, row));
        }};
    StillNotes notes = ReadOiio(path, receiver);
    frame.clamped = notes.clamped;
    frame.dropped = std::move(notes.dropped);
    return frame;
}

}  // namespace afterglaze::cli
