// What a still frame costs to read and to write, per format, at 1080p: PNG through the tool's
// libpng path and through OpenImageIO's, which decides which of the two the tool uses, and the
// formats that only OpenImageIO serves.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "bench/bench_registry.h"
#include "bench/timings.h"
#include "cli/frames/atomic_write.h"
#include "cli/png/png_io.h"
#include "cli/stills/oiio_read.h"
#include "cli/stills/oiio_write.h"

namespace afterglaze::bench {
namespace {

// Gradients with a little grain: compresses about as a rendered plate does.
cli::Image Plate(int depth) {
    cli::Image image(int(k1080p.width), int(k1080p.height), depth);
    const int max = cli::MaxChannel(depth);
    // The fixed seed makes each call with the same depth draw identical pixels, so the readers and
    // writers being compared work on equal content.
    uint32_t grain = 12345;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            uint16_t* pixel = image.Pixel(x, y);
            grain = grain * 1664525u + 1013904223u;
            // The top four bits give 0 to 15, so the noise runs from -8 to 7 in channel steps at
            // either depth, which makes it relatively fainter at 16 bits.
            const int noise = int(grain >> 28) - 8;
            // At x = 0 a noise of -8 would wrap to 65528 in the unsigned cast; the clamp holds it
            // at 0, and likewise at max on the bright side.
            pixel[0] = uint16_t(std::clamp(max * x / image.width + noise, 0, max));
            pixel[1] = uint16_t(std::clamp(max * y / image.height + noise, 0, max));
            pixel[2] = uint16_t(max / 3);
            // The left eighth, 240 of 1920 columns, is half transparent, so alpha isn't one
            // constant value for the codecs.
            pixel[3] = uint16_t(x < image.width / 8 ? max / 2 : max);
        }
    }
    return image;
}

std::filesystem::path FileFor(const std::string& extension) {
    // The process id keeps concurrent runs apart. Within one run, benchmarks with the same
    // extension share a path, so each removes its file when it finishes.
    return std::filesystem::temp_directory_path() /
           ("afterglaze-bench-" + std::to_string(getpid()) + extension);
}

using Writer = void (*)(const cli::Image&, const std::filesystem::path&);

void WriteWithLibpng(const cli::Image& image, const std::filesystem::path& path) {
    cli::WriteFileAtomically(path, [&](std::FILE* file) { cli::WritePng(image, file, "bench"); });
}

// PNG at a low deflate level, as the libpng path writes frames.
void WriteWithOiio(const cli::Image& image, const std::filesystem::path& path) {
    // The format follows from the target's extension, because WriteOiio is handed an already open
    // stream.
    const cli::StillFormat& format = *cli::StillFormatFor(path.string());
    cli::StillWriteOptions options;
    if (format.oiioName == "png") options.compression = "zip:2";
    cli::WriteFileAtomically(
        path, [&](std::FILE* file) { cli::WriteOiio(image, file, "bench", format, options); });
}

void ReportFrames(benchmark::State& state, double seconds) {
    // Items are pixels. The iteration count is final here because callers pass TimeEachIteration's
    // result as an argument, so the loop has ended before this body runs.
    state.SetItemsProcessed(state.iterations() * k1080p.width * k1080p.height);
    state.counters["ms_per_frame"] = seconds * 1e3;
}

void Write(benchmark::State& state, std::string extension, Writer writer, int depth) {
    const cli::Image image = Plate(depth);
    const auto path = FileFor(extension);
    // The plate is drawn outside the timing, but each iteration includes creating the temporary
    // file and renaming it over the previous result.
    ReportFrames(state, TimeEachIteration(state, [&] { writer(image, path); }));
    std::filesystem::remove(path);
}

void Read(benchmark::State& state, std::string extension, bool libpng, int depth) {
    const auto path = FileFor(extension);
    // Both PNG readers get a file from this same writer, so their times differ by decoding and not
    // by how the file was compressed.
    WriteWithOiio(Plate(depth), path);
    ReportFrames(state, TimeEachIteration(state, [&] {
                     // The image is built and destroyed inside the iteration, so its allocation
                     // counts towards the read time.
                     cli::Image image = libpng ? cli::ReadPng(path) : cli::ReadOiio(path).image;
                     benchmark::DoNotOptimize(image.rgba.data());
                 }));
    std::filesystem::remove(path);
}

}  // namespace

void RegisterStillBenchmarks() {
    for (bool deep : {false, true}) {
        const int depth = deep ? 16 : 8;
        Register(FrameName("stills/read/png-libpng", k1080p, deep), Read, ".png", true, depth);
        Register(FrameName("stills/read/png-oiio", k1080p, deep), Read, ".png", false, depth);
        Register(FrameName("stills/write/png-libpng", k1080p, deep), Write, ".png", WriteWithLibpng,
                 depth);
        Register(FrameName("stills/write/png-oiio", k1080p, deep), Write, ".png", WriteWithOiio,
                 depth);
        for (const char* extension : {".tif", ".exr", ".dpx"}) {
            // Skips the dot: ".tif" is reported as "tif".
            const std::string name = std::string(extension + 1);
            Register(FrameName("stills/read/" + name, k1080p, deep), Read, extension, false, depth);
            Register(FrameName("stills/write/" + name, k1080p, deep), Write, extension,
                     WriteWithOiio, depth);
        }
    }
}

}  // namespace afterglaze::bench
