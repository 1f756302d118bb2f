// The afterglaze tool's OpenImageIO reading on any bytes: an image that agrees with its header,
// or CliError naming the file; never a crash, a hang or an exception of another kind. The
// first byte picks the file's extension, which decides the reader OpenImageIO tries first.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "cli/cli_error.h"
#include "cli/stills/oiio_read.h"
#include "cli/stills/oiio_setup.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/stills_fuzz_formats.h"

namespace afterglaze::fuzz {
namespace {

// The tool reads images of up to cli::kMaxPixels; the fuzzer stays within its memory limit.
constexpr long long kMostPixels = 1 << 22;

std::filesystem::path InputPath(const char* extension) {
    return std::filesystem::temp_directory_path() /
           ("afterglaze-stills-fuzz-" + std::to_string(getpid()) + extension);
}

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "still reading: %s\n", what.c_str());
    std::abort();
}

void Read(const std::filesystem::path& path) {
    const cli::StillHeader header = cli::ReadOiioHeader(path);
    if ((long long)header.width * header.height > kMostPixels) return;
    const cli::DecodedStill frame = cli::ReadOiio(path);
    const cli::Image& image = frame.image;
    if (image.width != header.width || image.height != header.height ||
        image.depth != header.depth) {
        Fail("the image does not match its header");
    }
    if (image.rgba.size() != std::size_t(image.width) * image.height * 4) {
        Fail("the image holds the wrong number of samples");
    }
    for (uint16_t sample : image.rgba) {
        if (sample > cli::MaxChannel(image.depth)) Fail("a sample is out of range");
    }
}

}  // namespace
}  // namespace afterglaze::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    afterglaze::cli::SetUpOpenImageIo(afterglaze::fuzz::kMostPixels);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace afterglaze::fuzz;
    if (size == 0) return 0;
    const std::filesystem::path path = InputPath(ExtensionFor(data[0]));
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) Fail("cannot write " + path.string());
    if (size > 1) std::fwrite(data + 1, 1, size - 1, file);
    std::fclose(file);
    try {
        Read(path);
    } catch (const afterglaze::cli::CliError&) {
        // A file the tool refuses, by name: what it should do with bad bytes.
    }
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return 0;
}
