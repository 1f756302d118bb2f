// What the afterglaze command spends on a frame besides the effect: PNG encoding, with the
// fixed filter frames use against libpng's per-row choice they used before, PNG decoding into
// the host's layout, and the whole render loop on one thread and on all cores, with the
// allocations it makes per frame once it runs. Two kinds of 1080p frame: the demo's clip (flat
// shapes over a gradient) and a photographic one (smooth structure under grain).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/allocation_count.h"
#include "bench/bench_registry.h"
#include "bench/timings.h"
#include "cli/commands.h"
#include "cli/demo/demo_clip.h"
#include "cli/frames/host_frame.h"
#include "cli/frames/still_io.h"
#include "cli/png/png_io.h"
#include "pixel_services/world_access.h"

namespace afterglaze::bench {
namespace {

using cli::HostFrame;
using cli::PngCompression;

enum class Content { Demo, Photo };

const char* ContentName(Content content) {
    return content == Content::Demo ? "demo" : "photo";
}

// Frame `index` of a photographic-looking clip: soft overlapping blobs drifting, under grain
// that changes every frame, as footage from a camera has.
void DrawPhotoFrame(PF_EffectWorld& world, int index) {
    std::mt19937 random(1000 + index);
    std::normal_distribution<double> grain(0, 0.025);
    const bool deep = pixels::IsDeep(world);
    const double max = deep ? PF_MAX_CHAN16 : PF_MAX_CHAN8;
    const double t = index * 0.05;
    for (int y = 0; y < world.height; ++y) {
        for (int x = 0; x < world.width; ++x) {
            const double u = double(x) / world.width;
            const double v = double(y) / world.height;
            const double base = 0.45 + 0.2 * std::sin(6 * u + t) * std::cos(4 * v - t) +
                                0.1 * std::sin(23 * u * v + 2 * t);
            double rgb[3] = {base + 0.15 * std::sin(9 * v + t), base,
                             base + 0.15 * std::cos(7 * u - t)};
            uint16_t s[3];
            for (int c = 0; c < 3; ++c) {
                s[c] = uint16_t(std::lround(std::clamp(rgb[c] + grain(random), 0.0, 1.0) * max));
            }
            if (deep) {
                *pixels::PixelAt<PF_Pixel16>(world, x, y) = {uint16_t(max), s[0], s[1], s[2]};
            } else {
                *pixels::PixelAt<PF_Pixel8>(world, x, y) = {A_u_char(max), A_u_char(s[0]),
                                                            A_u_char(s[1]), A_u_char(s[2])};
            }
        }
    }
}

void DrawFrame(HostFrame& frame, Content content, bool deep, int index, int length) {
    frame.Reshape("bench frame", k1080p.width, k1080p.height, deep ? 16 : 8);
    if (content == Content::Demo) {
        cli::DrawDemoClipRows(frame.world(), index, length, 0, k1080p.height);
    } else {
        DrawPhotoFrame(frame.world(), index);
    }
}

// A scratch directory for the files a benchmark writes, removed with it.
class ScratchDir {
  public:
    explicit ScratchDir(const std::string& name)
        : path_(std::filesystem::temp_directory_path() /
                ("afterglaze-bench-" + name + "-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

void PngEncode(benchmark::State& state, Content content, bool deep, PngCompression compression) {
    HostFrame frame;
    DrawFrame(frame, content, deep, 12, 48);
    std::vector<char> memory(size_t(64) << 20);
    std::FILE* file = fmemopen(memory.data(), memory.size(), "wb");
    cli::PngEncoder encoder;
    long bytes = 0;
    const double seconds = TimeEachIteration(state, [&] {
        std::rewind(file);
        encoder.Write(frame.world(), file, "bench", compression);
        std::fflush(file);
        bytes = std::ftell(file);
    });
    std::fclose(file);
    state.counters["ms_per_frame"] = seconds * 1e3;
    state.counters["bytes_per_frame"] = double(bytes);
}

void PngDecode(benchmark::State& state, Content content, bool deep, PngCompression compression) {
    ScratchDir dir("decode");
    const auto path = dir.path() / "frame.png";
    HostFrame frame;
    DrawFrame(frame, content, deep, 12, 48);
    cli::StillWriter().Write(frame.world(), path, compression);
    cli::StillReader reader;
    HostFrame into;
    const double seconds =
        TimeEachIteration(state, [&] { reader.Read(path, into, deep ? 16 : 8); });
    state.counters["ms_per_frame"] = seconds * 1e3;
}

// A 1080p sequence on disk, in the temporary directory, as afterglaze render reads it.
class Sequence {
  public:
    Sequence(Content content, bool deep, int length) : dir_(ContentName(content)) {
        std::filesystem::create_directory(dir_.path() / "in");
        std::filesystem::create_directory(dir_.path() / "out");
        HostFrame frame;
        cli::StillWriter writer;
        for (int i = 0; i < length; ++i) {
            DrawFrame(frame, content, deep, i, length);
            char name[32];
            std::snprintf(name, sizeof name, "in/f.%04d.png", i + 1);
            writer.Write(frame.world(), dir_.path() / name);
        }
    }

    // afterglaze render of the first `frames` frames on so many threads; afterFrame as in
    // RenderOptions.
    void Render(int frames, int threads, const char* transfer,
                std::function<void(int)> afterFrame = {},
                const std::string& output = "out/r.%04d.png") const {
        cli::RenderOptions options;
        options.input = (dir_.path() / "in/f.%04d.png").string();
        options.output = (dir_.path() / output).string();
        options.frames = cli::FrameRange{1, frames};
        options.transfer = transfer;
        options.threads = threads;
        options.quiet = true;
        options.module = AFTERGLAZE_MODULE_PATH;
        options.afterFrame = std::move(afterFrame);
        cli::RunRender(options);
    }

  private:
    ScratchDir dir_;
};

constexpr int kLoopFrames = 24;

// `output`: PNG frames, or a video whose container picks the codec (H.264 in .mp4, ProRes 4444
// in .mov).
void RenderLoop(benchmark::State& state, Content content, bool deep, int threads,
                const std::string& output) {
    const Sequence sequence(content, deep, 3 * kLoopFrames);
    const char* transfer = "Blend - Classic";
    const double seconds = TimeEachIteration(
        state, [&] { sequence.Render(kLoopFrames, threads, transfer, {}, output); });
    // What a frame costs once the loop runs: the allocations in the last kLoopFrames frames of
    // a render of three times as many, counted from the end of a write to the end of the last.
    // The first frames warm every thread's buffers and codecs, and the ring's frames.
    uint64_t before = 0;
    uint64_t after = 0;
    sequence.Render(
        3 * kLoopFrames, threads, transfer,
        [&](int written) {
            if (written == 2 * kLoopFrames) {
                before = AllocationsCounted();
                CountAllocations(true);
            } else if (written == 3 * kLoopFrames) {
                CountAllocations(false);
                after = AllocationsCounted();
            }
        },
        output);
    state.counters["frames_per_second"] = kLoopFrames / seconds;
    state.counters["allocations_per_frame"] = double(after - before) / kLoopFrames;
}

}  // namespace

void RegisterRenderLoopBenchmarks() {
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    for (bool deep : {false, true}) {
        for (Content content : {Content::Demo, Content::Photo}) {
            const std::string what = ContentName(content);
            for (auto [compression, label] : {std::pair{PngCompression::Fast, "fast"},
                                              std::pair{PngCompression::Balanced, "balanced"}}) {
                Register(FrameName("png_encode_" + std::string(label) + "/" + what, k1080p, deep),
                         PngEncode, content, deep, compression);
                Register(FrameName("png_decode_" + std::string(label) + "/" + what, k1080p, deep),
                         PngDecode, content, deep, compression);
            }
            for (int threads : {1, cores}) {
                Register(FrameName("render_loop_" + std::to_string(threads) + "_threads/" + what,
                                   k1080p, deep),
                         RenderLoop, content, deep, threads, "out/r.%04d.png");
            }
            if (content != Content::Photo) continue;
            for (const char* container : {"mp4", "mov"}) {
                Register(FrameName("render_loop_video_" + std::string(container) + "/" + what,
                                   k1080p, deep),
                         RenderLoop, content, deep, cores, "out/r." + std::string(container));
            }
        }
    }
}

}  // namespace afterglaze::bench
