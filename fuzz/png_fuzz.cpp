// The afterglaze tool's PNG reading on any bytes: an image that agrees with its header, or
// CliError naming the file; never a crash, a hang or an exception of another kind. Each input is
// read twice, with the fast reader and through libpng alone, which must agree: the same picture
// or the same message.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "cli/cli_error.h"
#include "cli/frames/host_frame.h"
#include "cli/png/png_io.h"
#include "fuzz/fuzz_target.h"

namespace afterglaze::fuzz {
namespace {

// The tool reads images of up to cli::kMaxPixels; the fuzzer stays within its memory limit.
constexpr long long kMostPixels = 1 << 22;

// The reader takes a path, so each input becomes this process's own file.
const std::filesystem::path& InputPath() {
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("afterglaze-png-fuzz-" + std::to_string(getpid()) + ".png");
    return path;
}

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "PNG reading: %s\n", what.c_str());
    std::abort();
}

// The picture, or the message the decoder refused the file with.
struct Outcome {
    cli::Image image;
    std::string message;
};

Outcome ReadThrough(const std::filesystem::path& path, bool libpngOnly) {
    cli::PngDecoder decoder;
    decoder.SetLibpngOnly(libpngOnly);
    try {
        const cli::PngHeader header = decoder.Open(path);
        if ((long long)header.width * header.height > kMostPixels) return {};
        cli::WorldBuffer buffer(header.width, header.height, header.depth);
        decoder.Read(buffer.world());
        const cli::Image image = cli::ImageFromWorld(buffer.world());
        if (image.width != header.width || image.height != header.height ||
            image.depth != header.depth) {
            Fail("the image does not match its header");
        }
        return {image, {}};
    } catch (const cli::CliError& error) {
        return {{}, error.what()};
    }
}

void Read(const std::filesystem::path& path) {
    const Outcome direct = ReadThrough(path, false);
    const Outcome libpng = ReadThrough(path, true);
    if (direct.message != libpng.message) {
        Fail("the fast reader says \"" + direct.message + "\", libpng \"" + libpng.message + "\"");
    }
    if (!(direct.image == libpng.image)) Fail("the fast reader and libpng read different pictures");
    const cli::Image& image = direct.image;
    if (image.rgba.size() != std::size_t(image.width) * image.height * 4) {
        Fail("the image holds the wrong number of samples");
    }
    for (uint16_t sample : image.rgba) {
        if (sample > cli::MaxChannel(image.depth)) Fail("a sample is out of range");
    }
}

}  // namespace
}  // namespace afterglaze::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace afterglaze::fuzz;
    std::FILE* file = std::fopen(InputPath().c_str(), "wb");
    if (file == nullptr) Fail("cannot write " + InputPath().string());
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);
    // A file the tool refuses, by name, is what it should do with bad bytes.
    Read(InputPath());
    return 0;
}
