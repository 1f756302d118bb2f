// The render pipeline: frames reach the render stage one at a time and in order whatever the
// threads, the outcome of a failure is that of one thread going frame by frame, and a stop
// starts nothing more.
#include "cli/frames/frame_pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>

namespace afterglaze::cli {
namespace {

// Stages over 1x1 frames whose one pixel carries the frame index, with random short pauses so
// that threads overtake each other. Records what each stage saw.
class RecordingStages {
  public:
    explicit RecordingStages(bool anyOrder) {
        stages.readsInAnyOrder = anyOrder;
        stages.writesInAnyOrder = anyOrder;
        stages.read = [this](int i, HostFrame& input) {
            {
                std::lock_guard lock(mutex);
                mostInFlight = std::max(mostInFlight, ++inFlight);
            }
            Pause();
            if (i == failRead) throw std::runtime_error("read " + std::to_string(i));
            input.Reshape("frame", 1, 1, 8);
            pixels::PixelAt<PF_Pixel8>(input.world(), 0, 0)->red = A_u_char(i);
        };
        stages.render = [this](int i, const HostFrame& input, HostFrame& output) {
            if (i == failRender) throw std::runtime_error("render " + std::to_string(i));
            if (stopAt == i) stop = true;
            output.Reshape("frame", 1, 1, 8);
            pixels::PixelAt<PF_Pixel8>(output.world(), 0, 0)->red =
                pixels::PixelAt<PF_Pixel8>(input.world(), 0, 0)->red;
            std::lock_guard lock(mutex);
            rendered.push_back(i);
        };
        stages.write = [this](int i, const HostFrame& output) {
            Pause();
            if (i == failWrite) throw std::runtime_error("write " + std::to_string(i));
            std::lock_guard lock(mutex);
            if (pixels::PixelAt<PF_Pixel8>(output.world(), 0, 0)->red != A_u_char(i)) {
                mixedUp = true;
            }
            written.insert(i);
            --inFlight;
        };
    }

    void Pause() {
        int micros;
        {
            std::lock_guard lock(mutex);
            micros = std::uniform_int_distribution<int>(0, 300)(random);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(micros));
    }

    FrameStages stages;
    int failRead = -1, failRender = -1, failWrite = -1, stopAt = -1;
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::mt19937 random{7};
    std::vector<int> rendered;
    std::set<int> written;
    bool mixedUp = false;
    int inFlight = 0;  // frames whose read has started and whose write has not ended
    int mostInFlight = 0;
};

std::string RunExpectingError(RecordingStages& s, int count, int threads) {
    try {
        RunFramePipeline(count, s.stages, {threads, nullptr});
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "no error";
}

std::set<int> Range(int end) {
    std::set<int> frames;
    for (int i = 0; i < end; ++i) frames.insert(i);
    return frames;
}

TEST(FramePipeline, RendersInOrderAndWritesEveryFrameOnAnyNumberOfThreads) {
    for (bool anyOrder : {false, true}) {
        for (int threads : {1, 2, 3, 8}) {
            RecordingStages s(anyOrder);
            EXPECT_TRUE(RunFramePipeline(40, s.stages, {threads, nullptr}));
            std::vector<int> inOrder(40);
            for (int i = 0; i < 40; ++i) inOrder[i] = i;
            EXPECT_EQ(s.rendered, inOrder) << threads << " threads";
            EXPECT_EQ(s.written, Range(40)) << threads << " threads";
            EXPECT_FALSE(s.mixedUp) << threads << " threads";
        }
    }
}

// A ring smaller than the threads would fill (large frames) still renders every frame in order,
// with no more frames in flight than it has slots.
TEST(FramePipeline, ARingOfFewSlotsBoundsTheFramesInFlight) {
    for (bool anyOrder : {false, true}) {
        for (int slots : {kMinSlots, 4}) {
            RecordingStages s(anyOrder);
            PipelineOptions options{8, nullptr, slots};
            EXPECT_TRUE(RunFramePipeline(40, s.stages, options));
            std::vector<int> inOrder(40);
            for (int i = 0; i < 40; ++i) inOrder[i] = i;
            EXPECT_EQ(s.rendered, inOrder) << slots << " slots";
            EXPECT_EQ(s.written, Range(40)) << slots << " slots";
            EXPECT_FALSE(s.mixedUp) << slots << " slots";
            EXPECT_LE(s.mostInFlight, slots);
        }
    }
}

// A slot per thread and two more while they fit in the budget; never fewer than the pipeline
// works with; one for one thread.
TEST(FramePipeline, TheRingStaysWithinItsMemoryBudget) {
    constexpr int64_t k1080p8 = 2 * int64_t{1920} * 1080 * 4;  // a slot's two frames
    constexpr int64_t k4k16 = 2 * int64_t{3840} * 2160 * 8;    // 133 MB
    const struct {
        int threads;
        int64_t slotBytes;
        int slots;
    } cases[] = {
        {1, k4k16, 1},  // one thread, one slot
        {1, 0, 1},
        {2, 0, 4},  // frames not known: as the threads call for
        {15, 0, 17},
        {15, k1080p8, 17},  // 1080p fits 64 slots
        {64, k1080p8, 64},  // 1 GiB / 16.6 MB
        {256, k1080p8, 64},
        {15, k4k16, 8},                         // 4K at 16 bits: 8 slots, 1.06 GB
        {4, k4k16, 6},                          // fewer threads than the budget allows
        {15, kRingBudgetBytes / 2, kMinSlots},  // the budget is broken rather than stall
        {15, kRingBudgetBytes * 4, kMinSlots},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PipelineSlots(c.threads, c.slotBytes), c.slots)
            << c.threads << " threads, " << c.slotBytes << " bytes a slot";
        if (c.slotBytes > 0 && c.slots > kMinSlots) {
            EXPECT_LE(c.slots * c.slotBytes, kRingBudgetBytes);
        }
    }
}

TEST(FramePipeline, TheEarliestFailureWinsAndEveryFrameBeforeItIsDone) {
    struct Case {
        int failRead, failRender, failWrite;
        const char* error;
        int doneBefore;  // every frame before this one is rendered and written
    };
    const Case cases[] = {
        {12, -1, -1, "read 12", 12}, {-1, 9, -1, "render 9", 9}, {-1, -1, 5, "write 5", 5},
        {20, 9, 14, "render 9", 9},  // the earliest frame, whatever the stage
        {7, -1, 7, "read 7", 7},     // one frame: its read comes first
    };
    for (const Case& c : cases) {
        for (int threads : {1, 4}) {
            RecordingStages s(true);
            s.failRead = c.failRead;
            s.failRender = c.failRender;
            s.failWrite = c.failWrite;
            EXPECT_EQ(RunExpectingError(s, 30, threads), c.error) << threads << " threads";
            for (int i = 0; i < c.doneBefore; ++i) {
                EXPECT_TRUE(s.written.count(i)) << c.error << ": frame " << i;
            }
            // A frame failing before its render stops the renders there; after its render,
            // later frames may have been rendered meanwhile.
            if (c.failWrite != c.doneBefore) {
                for (int i : s.rendered) EXPECT_LT(i, c.doneBefore) << c.error;
            }
        }
    }
}

TEST(FramePipeline, AStopStartsNothingMoreAndReportsIt) {
    for (int threads : {1, 4}) {
        RecordingStages s(true);
        s.stopAt = 6;
        PipelineOptions options{threads, &s.stop};
        EXPECT_FALSE(RunFramePipeline(30, s.stages, options));
        ASSERT_FALSE(s.rendered.empty());
        EXPECT_EQ(s.rendered.back(), 6) << threads << " threads";
        EXPECT_LE(s.written.size(), 7u);
    }
}

// Streams over shared frames, with random pauses: frames are read once for all streams, each
// stream renders them in order, and every stream writes every frame with what it rendered.
class SharedRecordingStages {
  public:
    SharedRecordingStages(int streams, bool anyOrder) : rendered(size_t(streams)) {
        stages.streams = streams;
        stages.readsInAnyOrder = anyOrder;
        stages.writesInAnyOrder = anyOrder;
        stages.read = [this](int i, HostFrame& input) {
            {
                std::lock_guard lock(mutex);
                ++reads[i];
                mostUnwritten = std::max(mostUnwritten, int(reads.size() - fullyWritten));
            }
            Pause();
            input.Reshape("frame", 1, 1, 8);
            pixels::PixelAt<PF_Pixel8>(input.world(), 0, 0)->red = A_u_char(i);
        };
        stages.render = [this](int s, int i, const HostFrame& input, HostFrame& output) {
            Pause();
            if (s == failStream && i == failRender) {
                throw std::runtime_error("render " + std::to_string(s) + ":" + std::to_string(i));
            }
            output.Reshape("frame", 1, 1, 8);
            auto* pixel = pixels::PixelAt<PF_Pixel8>(output.world(), 0, 0);
            pixel->red = pixels::PixelAt<PF_Pixel8>(input.world(), 0, 0)->red;
            pixel->green = A_u_char(s);
            std::lock_guard lock(mutex);
            rendered[size_t(s)].push_back(i);
        };
        stages.write = [this](int s, int i, const HostFrame& output) {
            Pause();
            std::lock_guard lock(mutex);
            const auto* pixel = pixels::PixelAt<PF_Pixel8>(output.world(), 0, 0);
            if (pixel->red != A_u_char(i) || pixel->green != A_u_char(s)) mixedUp = true;
            written.insert({s, i});
            if (++writes[i] == int(rendered.size())) ++fullyWritten;
        };
    }

    void Pause() {
        int micros;
        {
            std::lock_guard lock(mutex);
            micros = std::uniform_int_distribution<int>(0, 200)(random);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(micros));
    }

    SharedFrameStages stages;
    int failStream = -1, failRender = -1;
    std::mutex mutex;
    std::mt19937 random{11};
    std::map<int, int> reads, writes;
    size_t fullyWritten = 0;
    int mostUnwritten = 0;  // frames read whose every stream has not yet written them
    std::vector<std::vector<int>> rendered;
    std::set<std::pair<int, int>> written;
    bool mixedUp = false;
};

TEST(FramePipeline, StreamsShareEachReadAndRenderTheirFramesInOrder) {
    constexpr int kFrames = 25;
    for (bool anyOrder : {false, true}) {
        for (int threads : {1, 3, 8}) {
            for (int outputs : {0, 2, 10}) {
                SharedRecordingStages s(5, anyOrder);
                PipelineOptions options{threads, nullptr, kMinSlots, outputs};
                ASSERT_TRUE(RunFramePipeline(kFrames, s.stages, options));
                std::vector<int> inOrder(kFrames);
                for (int i = 0; i < kFrames; ++i) inOrder[size_t(i)] = i;
                for (const std::vector<int>& stream : s.rendered) EXPECT_EQ(stream, inOrder);
                EXPECT_EQ(s.written.size(), size_t(5 * kFrames));
                EXPECT_FALSE(s.mixedUp);
                EXPECT_EQ(s.reads.size(), size_t(kFrames));
                for (const auto& [frame, reads] : s.reads) EXPECT_EQ(reads, 1) << frame;
                EXPECT_LE(s.mostUnwritten, kMinSlots) << threads << " threads";
            }
        }
    }
}

// As with one stream: the earliest frame's failure wins, and every stream has written every
// frame before it.
TEST(FramePipeline, AFailingStreamStopsEveryStreamAtItsFrame) {
    for (int threads : {1, 4}) {
        SharedRecordingStages s(4, true);
        s.failStream = 2;
        s.failRender = 9;
        try {
            RunFramePipeline(20, s.stages, {threads, nullptr, kMinSlots, 6});
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "render 2:9");
        }
        for (int stream = 0; stream < 4; ++stream) {
            for (int i = 0; i < 9; ++i) EXPECT_TRUE(s.written.count({stream, i})) << i;
        }
        // The other streams may have rendered on meanwhile; the failing one stops.
        EXPECT_EQ(s.rendered[2], std::vector<int>({0, 1, 2, 3, 4, 5, 6, 7, 8}));
    }
}

}  // namespace
}  // namespace afterglaze::cli
