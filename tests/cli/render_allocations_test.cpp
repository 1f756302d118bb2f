// Once afterglaze render runs, its frame loop takes no memory: frames, codec state, file names
// and the effect's parameters are reused from frame to frame. Counted by the process's malloc
// (bench/allocation_count.cpp) from the end of one frame's write to the end of the last, once
// every lane of the pipeline has carried a frame (frame_pipeline.h): a lane's frames are at most
// a ring apart, so after twice the ring's frames are written every lane has carried one.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>

#include "bench/allocation_count.h"
#include "cli/commands.h"
#include "cli/frames/frame_pipeline.h"
#include "cli/frames/host_frame.h"
#include "cli/frames/still_io.h"
#include "pixel_services/service_threads.h"
#include "pixel_services/world_access.h"
#include "tests/cli/support/test_support.h"

namespace afterglaze::cli {
namespace {

constexpr int kFrames = 24;

void WriteInput(const testing::ScratchDir& dir, int depth, int width, int height) {
    std::mt19937 random(7);
    HostFrame frame;
    StillWriter writer;
    for (int i = 1; i <= kFrames; ++i) {
        frame.Reshape("input", width, height, depth);
        PF_EffectWorld& world = frame.world();
        for (int y = 0; y < world.height; ++y) {
            auto* row = pixels::PixelAt<PF_Pixel8>(world, 0, y);
            const size_t bytes = size_t(world.width) * (depth == 16 ? 8 : 4);
            for (size_t b = 0; b < bytes; ++b)
                reinterpret_cast<uint8_t*>(row)[b] = uint8_t(random());
        }
        if (depth == 16) {
            for (int y = 0; y < world.height; ++y) {
                auto* row = pixels::PixelAt<PF_Pixel16>(world, 0, y);
                for (int x = 0; x < world.width; ++x) {
                    for (A_u_short* s : {&row[x].alpha, &row[x].red, &row[x].green, &row[x].blue}) {
                        *s = A_u_short(*s % (PF_MAX_CHAN16 + 1));
                    }
                }
            }
        }
        writer.Write(world, (dir / ("in/frame." + std::to_string(1000 + i) + ".png")).string());
    }
}

// The allocations between the end of the write of frame `from` (counting from 1) and the end of
// the last frame's, in a render of the input in `dir`.
uint64_t AllocationsInRender(const testing::ScratchDir& dir, const char* transfer, int threads,
                             int from) {
    RenderOptions options;
    options.input = (dir / "in/frame.%04d.png").string();
    options.output = (dir / "out/trail.####.png").string();
    options.transfer = transfer;
    options.threads = threads;
    options.quiet = true;
    options.module = AFTERGLAZE_MODULE_PATH;
    uint64_t before = 0;
    uint64_t after = 0;
    options.afterFrame = [&](int written) {
        if (written == from) {
            before = bench::AllocationsCounted();
            bench::CountAllocations(true);
        } else if (written == kFrames) {
            bench::CountAllocations(false);
            after = bench::AllocationsCounted();
        }
    };
    RunRender(options);
    bench::CountAllocations(false);
    EXPECT_TRUE(std::filesystem::exists(dir / "out/trail.1024.png"));
    return after - before;
}

// The larger frames are cut into bands for the threads by the host's services
// (reference_host/service_threads.h); those of 64 x 48 are too small to be cut.
TEST(RenderAllocations, NoneOnceTheLoopRuns) {
    const struct {
        int depth;
        const char* transfer;
        int threads;
        int width, height;
    } cases[] = {{8, "Blend - Classic", 1, 64, 48}, {16, "Screen", 1, 64, 48},
                 {8, "Screen", 4, 64, 48},          {16, "Blend - Classic", 4, 64, 48},
                 {8, "Soft Light", 4, 512, 513},    {16, "Blend", 3, 640, 361}};
    bool first = true;
    for (const auto& [depth, transfer, threads, width, height] : cases) {
        SCOPED_TRACE(std::to_string(depth) + " bits, " + transfer + ", " + std::to_string(threads) +
                     " threads, " + std::to_string(width) + "x" + std::to_string(height));
        const int warm = 2 * PipelineSlots(threads);
        ASSERT_LT(warm, kFrames);
        // Whether the host's services hand bands to their threads.
        const bool handsOff = width > 64 && threads > 1;
        ASSERT_EQ(pixels::BandCount(height, width, threads) > 1, handsOff);
        const testing::ScratchDir dir;
        std::filesystem::create_directory(dir / "in");
        std::filesystem::create_directory(dir / "out");
        WriteInput(dir, depth, width, height);
        // OpenImageIO, which reads the input's description, starts its worker threads on its
        // first use, and they take memory as they start, which on a loaded machine may be late:
        // the first render is not counted.
        if (std::exchange(first, false)) AllocationsInRender(dir, transfer, threads, warm);
        EXPECT_EQ(AllocationsInRender(dir, transfer, threads, warm), 0u);
    }
}

}  // namespace
}  // namespace afterglaze::cli
