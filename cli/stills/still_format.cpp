/*
 * Keeps the table of formats that can be written and answers questions from it: which format a
 * file name means, what samples a render is stored as, and whether a compression name is accepted.
 * Lookups return pointers into the constant table, so callers may keep them and compare them. The
 * order of entries matters, because the first extension and the first compression of a format have
 * a role of their own.
 */
#include "cli/stills/still_format.h"

#include <algorithm>
#include <cctype>
#include <regex>

#include "cli/cli_error.h"

namespace afterglaze::cli {
namespace {

using enum StoredSamples;

// Entries are filled by position, in the order of StillFormat's fields. Extensions must be lower
// case and start with the dot, or the lookup never matches them. The first compression is the
// default, so a format needs at least one.
const StillFormat kFormats[] = {
    // The tool's own libpng writer: its efforts (png_io.h), fast by default.
    {"PNG",
     "png",
     {".png"},
     UInt8,
     UInt16,
     StoredAlpha::Straight,
     {"fast", "balanced", "small"},
     false},
    {"TIFF",
     "tiff",
     {".tif", ".tiff"},
     UInt8,
     UInt16,
     StoredAlpha::Straight,
     {"zip", "lzw", "none", "packbits"},
     true},
    {"OpenEXR",
     "openexr",
     {".exr"},
     Half,
     Half,
     StoredAlpha::Associated,
     {"zip", "none", "rle", "zips", "piz", "pxr24", "b44", "b44a", "dwaa", "dwab"},
     true},
    {"DPX", "dpx", {".dpx"}, UInt10, UInt16, StoredAlpha::Straight, {"none"}, false},
    {"Targa", "targa", {".tga"}, UInt8, UInt8, StoredAlpha::Straight, {"rle", "none"}, false},
    {"JPEG", "jpeg", {".jpg", ".jpeg"}, UInt8, UInt8, StoredAlpha::None, {"jpeg"}, true},
};

// The extension as std::filesystem::path gives it: from the file name's last dot, unless the
// name starts there (".png" is a hidden file, not an extension). Found without building a string,
// since every frame written asks.
std::string_view ExtensionOf(std::string_view fileName) {
    const size_t slash = fileName.find_last_of('/');
    const std::string_view name =
        slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    // "out/frame.0001.EXR" gives ".EXR", while "out.d/frame" gives nothing because the directory
    // is cut off first. ".." needs its own test, since its last dot is not at 0. The result points
    // into `fileName`.
    if (dot == std::string_view::npos || dot == 0 || name == "..") return {};
    return name.substr(dot);
}

bool EqualIgnoringCase(std::string_view text, std::string_view lower) {
    // The sizes are compared first because std::equal reads as many characters of `lower` as
    // `text` has. Only `text` is lowered.
    return text.size() == lower.size() &&
           std::equal(text.begin(), text.end(), lower.begin(), [](char a, char b) {
               // tolower is undefined for negative values, which a plain char of a non-ASCII name
               // can have.
               return char(std::tolower(static_cast<unsigned char>(a))) == b;
           });
}

}  // namespace

const StillFormat* StillFormatFor(std::string_view fileName) {
    const std::string_view extension = ExtensionOf(fileName);
    for (const StillFormat& format : kFormats) {
        for (std::string_view known : format.extensions) {
            if (EqualIgnoringCase(extension, known)) return &format;
        }
    }
    return nullptr;
}

std::string StillExtensionList() {
    std::string list;
    for (const StillFormat& format : kFormats) {
        for (std::string_view extension : format.extensions) {
            if (!list.empty()) list += ", ";
            list += extension;
        }
    }
    return list;
}

std::string AlphaKeepingStillExtensions() {
    std::string list;
    for (const StillFormat& format : kFormats) {
        if (format.alpha == StoredAlpha::None) continue;
        if (!list.empty()) list += ", ";
        list += format.extensions[0];
    }
    return list;
}

StoredSamples SamplesFor(const StillFormat& format, int depth, bool withAlpha) {
    // A depth other than 16 counts as 8.
    const StoredSamples samples = depth == 16 ? format.at16 : format.at8;
    if (samples == UInt10 && withAlpha) return UInt16;
    return samples;
}

void CheckCompression(const StillFormat& format, const std::string& compression) {
    static const std::regex kNamed(R"(([a-z0-9]+)(:([0-9]{1,3}))?)");
    std::smatch match;
    bool known = false;
    // The whole text must match: "zip:6" gives "zip" in group 1 and ":6" in group 2, while an
    // empty text, "ZIP" or "zip:" is refused. A level after a name that takes none, as in "fast:3"
    // for PNG, is refused by the loop.
    if (std::regex_match(compression, match, kNamed)) {
        const bool level = match[2].matched;
        for (std::string_view name : format.compressions) {
            if (match[1].str() == name && (!level || format.compressionTakesLevel)) known = true;
        }
    }
    if (known) return;
    std::string names;
    for (std::string_view name : format.compressions) {
        names += (names.empty() ? "" : ", ") + std::string(name);
    }
    throw UsageError(
        "--compression " + compression + ": " + std::string(format.name) + " takes " + names +
        (format.compressionTakesLevel
             ? " (a level may follow, as in " + std::string(format.compressions[0]) + ":6)"
             : ""));
}

}  // namespace afterglaze::cli
