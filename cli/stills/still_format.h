// The still-image formats the tool writes, chosen by the output name's extension, and how each
// stores a render: the bits per channel it can hold, how it keeps alpha, and the compression
// names it accepts. Reading takes whatever OpenImageIO reads; this table governs writing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace afterglaze::cli {

// What one channel of a written file holds.
enum class StoredSamples { UInt8, UInt10, UInt16, Half, Float };

enum class StoredAlpha {
    Straight,    // colour as the effect renders it, alpha beside it
    Associated,  // colour multiplied by alpha, as OpenEXR defines it
    None,        // the format has no alpha channel
};

struct StillFormat {
    std::string_view name;      // as messages name it
    std::string_view oiioName;  // OpenImageIO's name for the format
    std::vector<std::string_view> extensions;
    StoredSamples at8;   // what an 8-bit render is stored as
    StoredSamples at16;  // what a 16-bit render is stored as
    StoredAlpha alpha;
    std::vector<std::string_view> compressions;  // accepted by --compression; the first is used
                                                 // when none is given
    bool compressionTakesLevel;                  // "zip:6", "jpeg:90": a number after a colon
};

// The format the file name's extension (any case) names, or null.
const StillFormat* StillFormatFor(std::string_view fileName);

// ".png, .tif, ..." for messages.
std::string StillExtensionList();
// The same, one extension a format, of the formats that keep alpha.
std::string AlphaKeepingStillExtensions();

// What a render at `depth` is stored as in `format`. DPX holds an 8-bit render at 10 bits, its
// usual depth, when there is no alpha; with alpha it takes 16 bits, since OpenImageIO 2.4 reads
// back the last sample of some 10-bit RGBA rows wrongly.
StoredSamples SamplesFor(const StillFormat& format, int depth, bool withAlpha);

// Throws UsageError unless `compression` is one of the format's names, with ":N" after those
// that take a level.
void CheckCompression(const StillFormat& format, const std::string& compression);

}  // namespace afterglaze::cli
