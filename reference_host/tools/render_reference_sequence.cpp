// Renders the reference sequence through an effect module and writes its frames' bytes, or
// compares them with bytes another build wrote:
//
//     afterglaze_reference_sequence MODULE OUTPUT
//     afterglaze_reference_sequence MODULE --compare EXPECTED
//
// The Windows build runs under Wine against Afterglaze.aex and compares with what the native
// build wrote against Afterglaze.so. Exit status: 0 alike, 1 different, 2 unable to run.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "reference_host/host_error.h"
#include "reference_host/tools/reference_sequence.h"

namespace {

using afterglaze::refhost::RenderedFrame;

// Joins the pixels in sequence order with no header, length or label between frames. Compare
// relies on this layout to find frame boundaries from the sizes of the frames it has just
// rendered.
std::vector<unsigned char> Concatenated(const std::vector<RenderedFrame>& frames) {
    std::vector<unsigned char> bytes;
    for (const RenderedFrame& frame : frames) {
        bytes.insert(bytes.end(), frame.pixels.begin(), frame.pixels.end());
    }
    return bytes;
}

int Write(const std::vector<RenderedFrame>& frames, const char* path) {
    const std::vector<unsigned char> bytes = Concatenated(frames);
    // Binary mode matters on Windows, where text mode would expand each 0x0A byte into two.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // One test covers the whole write: a stream that failed to open ignores the write and stays
    // failed, and flushing brings out errors that buffering had held back.
    if (!out.flush()) {
        std::fprintf(stderr, "cannot write %s\n", path);
        return 2;
    }
    std::printf("%zu frames, %zu bytes written to %s\n", frames.size(), bytes.size(), path);
    return 0;
}

int Compare(const std::vector<RenderedFrame>& frames, const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return 2;
    }
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::vector<unsigned char> expected((std::istreambuf_iterator<char>(in)),
                                              std::istreambuf_iterator<char>());
    // Runs on across frames while i restarts in each. An 8-bit frame is 11 x 7 x 4 = 308 bytes, so
    // a mismatch at offset 310 is reported as byte 2 of the second frame.
    std::size_t offset = 0;
    for (const RenderedFrame& frame : frames) {
        for (std::size_t i = 0; i < frame.pixels.size(); ++i, ++offset) {
            // The bound is tested before the read, so a file that is too short differs at its
            // first missing byte.
            if (offset >= expected.size() || expected[offset] != frame.pixels[i]) {
                std::printf("frames differ: %s, byte %zu of the frame (%zu of the file)\n",
                            frame.label.c_str(), i, offset);
                return 1;
            }
        }
    }
    // Only a longer file gets here with unequal sizes, a shorter one having returned from the
    // loop.
    if (offset != expected.size()) {
        std::printf("frames differ: %s holds %zu bytes, the sequence %zu\n", path, expected.size(),
                    offset);
        return 1;
    }
    std::printf("%zu frames, %zu bytes identical to %s\n", frames.size(), offset, path);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // argc is tested first because argv[2] may be null or absent with fewer arguments.
    const bool compare = argc == 4 && std::string(argv[2]) == "--compare";
    if (argc != 3 && !compare) {
        std::fprintf(stderr, "usage: %s MODULE OUTPUT\n       %s MODULE --compare EXPECTED\n",
                     argv[0], argv[0]);
        return 2;
    }
    // Rendering finishes before either branch opens its file, so a module that throws leaves an
    // existing output untouched.
    try {
        const auto frames = afterglaze::refhost::RenderReferenceSequence(argv[1]);
        return compare ? Compare(frames, argv[3]) : Write(frames, argv[2]);
    } catch (const afterglaze::refhost::HostError& error) {
        // Status 2 keeps a failed run apart from frames that differ.
        std::fprintf(stderr, "%s\n", error.what());
        return 2;
    }
}
