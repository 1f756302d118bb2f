#include "cli/stills/header_guard.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace afterglaze::cli {
namespace {

constexpr const char* kBeyondTheEnd = "its header gives sizes beyond the end of the file";

uint32_t Field(const std::vector<unsigned char>& bytes, size_t at, bool bigEndian) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) {
        value |= uint32_t(bytes[at + i]) << (bigEndian ? 8 * (3 - i) : 8 * i);
    }
    return value;
}

std::string DpxProblem(const std::vector<unsigned char>& head, uintmax_t fileSize) {
    const bool big = std::memcmp(head.data(), "SDPX", 4) == 0;
    // Image data offset, generic and industry header sizes, user data size.
    for (size_t at : {size_t{4}, size_t{24}, size_t{28}, size_t{32}}) {
        if (Field(head, at, big) > fileSize) return kBeyondTheEnd;
    }
    return "";
}

// Walks every header (several in a multi-part file): attribute name, type name, size, value.
// `file` holds the start of the file; `fileSize` is the whole. What lies past the bytes read is
// left for the library to judge.
std::string ExrProblem(const std::vector<unsigned char>& file, uintmax_t fileSize,
                       long long maxPixels) {
    const bool whole = file.size() == fileSize;
    const char* const beyondTheEnd = whole ? kBeyondTheEnd : "";
    const bool multipart = (file[5] & 0x10) != 0;
    size_t at = 8;
    auto name = [&]() -> std::string {
        const auto* start = file.data() + at;
        const void* end = std::memchr(start, 0, file.size() - at);
        if (!end) return {};
        std::string text(reinterpret_cast<const char*>(start),
                         static_cast<const unsigned char*>(end) - start);
        at += text.size() + 1;
        return text;
    };
    for (;;) {
        if (at >= file.size()) return beyondTheEnd;
        // An empty header ends the list of a multi-part file.
        if (file[at] == 0) return "";
        while (at < file.size() && file[at] != 0) {
            const std::string attribute = name();
            const std::string type = name();
            if (attribute.empty() || type.empty() || at + 4 > file.size()) return beyondTheEnd;
            const int32_t size = int32_t(Field(file, at, false));
            at += 4;
            if (size < 0 || uintmax_t(size) > fileSize - at) return kBeyondTheEnd;
            if (size_t(size) > file.size() - at) return "";
            if (attribute == "dataWindow" && type == "box2i" && size == 16) {
                const long long width = (long long)int32_t(Field(file, at + 8, false)) -
                                        int32_t(Field(file, at, false)) + 1;
                const long long height = (long long)int32_t(Field(file, at + 12, false)) -
                                         int32_t(Field(file, at + 4, false)) + 1;
                if (width <= 0 || height <= 0 || width > maxPixels || height > maxPixels ||
                    width * height > maxPixels) {
                    return "its data window is " + std::to_string(width) + "x" +
                           std::to_string(height);
                }
            }
            at += size_t(size);
        }
        ++at;  // the header's closing zero
        if (!multipart) return "";
    }
}

}  // namespace

std::string HeaderProblem(const std::filesystem::path& path, long long maxPixels) {
    std::ifstream in(path, std::ios::binary);
    unsigned char magic[4] = {};
    if (!in.read(reinterpret_cast<char*>(magic), 4)) return "";
    const bool dpx = std::memcmp(magic, "SDPX", 4) == 0 || std::memcmp(magic, "XPDS", 4) == 0;
    const bool exr = magic[0] == 0x76 && magic[1] == 0x2f && magic[2] == 0x31 && magic[3] == 0x01;
    if (!dpx && !exr) return "";
    in.seekg(0);
    // The headers sit at the start; an OpenEXR header is read whole, for its attribute walk.
    std::vector<unsigned char> bytes;
    bytes.resize(dpx ? 36 : 1 << 20);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    bytes.resize(size_t(in.gcount()));
    if (bytes.size() < (dpx ? 36u : 9u)) return "";
    std::error_code ec;
    const uintmax_t fileSize = std::filesystem::file_size(path, ec);
    if (ec) return "";
    if (dpx) return DpxProblem(bytes, fileSize);
    return ExrProblem(bytes, fileSize, maxPixels);
}

}  // namespace afterglaze::cli
