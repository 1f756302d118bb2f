// A shot rendered in chunks of 30 frames, each with its automatic pre-roll, gives the frames of
// the shot rendered in one piece, to within one code value in every channel, for every Transfer
// choice at both depths and for still and keyframed Accumulation. The renders run in this
// process through the render command itself, on the demo clip (motion and a transparent band).
// The table printed gives each case's pre-roll, largest difference and share of changed pixels.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

#include "cli/choice_names.h"
#include "cli/commands.h"
#include "cli/demo/demo_clip.h"
#include "cli/effect_runner.h"
#include "cli/frames/host_frame.h"
#include "cli/frames/still_io.h"
#include "cli/render_chunk.h"
#include "tests/cli/support/test_support.h"

namespace afterglaze::cli {
namespace {

constexpr int kWidth = 48;
constexpr int kHeight = 27;
constexpr int kFrames = 120;  // numbered 1 to 120
// Must divide kFrames: 120 / 30 gives the 4 chunks expected at the end, and a remainder would send
// the last chunk past frame 120.
constexpr int kChunk = 30;

// Percentages, fixed or keyed as frame=percent with frames counted from 0, so 119 is the last of
// the 120. The case count asserted below includes these 4.
const char* const kCurves[] = {"50", "75", "95", "0=90,40=10,119=25"};

// The %04d stays in the result: WriteClip fills it in with snprintf, and the render takes the
// pattern as it is.
std::string InputPattern(const testing::ScratchDir& dir, int depth) {
    return (dir / ("in" + std::to_string(depth) + "/clip.%04d.png")).string();
}

void WriteClip(const testing::ScratchDir& dir, int depth) {
    std::filesystem::create_directories(dir / ("in" + std::to_string(depth)));
    HostFrame frame;
    StillWriter writer;
    char name[64];
    for (int i = 0; i < kFrames; ++i) {
        frame.Reshape("clip", kWidth, kHeight, depth);
        DrawDemoClipRows(frame.world(), i, kFrames, 0, kHeight);
        // Drawing counts frames from 0, file names from 1: i = 0 becomes clip.0001.png.
        std::snprintf(name, sizeof name, InputPattern(dir, depth).c_str(), i + 1);
        writer.Write(frame.world(), name);
    }
}

struct Case {
    std::string transfer;
    int depth;
    std::string curve;
};

struct Outcome {
    std::vector<int> prerolls;  // per chunk
    int largestDifference = 0;
    int64_t changedPixels = 0;
    int64_t pixels = 0;
};

// Shared by the one-piece and the chunk renders, so that they differ only in output and chunk.
RenderOptions OptionsFor(const Case& c, const std::string& input, const std::string& output) {
    RenderOptions options;
    options.input = input;
    options.output = output;
    options.transfer = c.transfer;
    options.accumulation = AccumulationCurve::Parse(c.curve);
    options.depth = c.depth;
    options.quiet = true;
    // The cases already run side by side on the test's worker threads.
    options.threads = 1;
    options.module = AFTERGLAZE_MODULE_PATH;
    return options;
}

// Renders the shot whole, then chunk by chunk, and compares the files. index gives the case a
// folder of its own, as other cases run at the same time; the input clip is only read.
Outcome RunCase(const testing::ScratchDir& dir, const HostedEffect& effect, const Case& c,
                int index) {
    const std::string input = InputPattern(dir, c.depth);
    const std::filesystem::path folder = dir / ("case" + std::to_string(index));
    std::filesystem::create_directories(folder / "whole");
    std::filesystem::create_directories(folder / "chunks");
    RunRender(OptionsFor(c, input, (folder / "whole/f.%04d.png").string()));
    Outcome outcome;
    for (int first = 1; first <= kFrames; first += kChunk) {
        RenderOptions options = OptionsFor(c, input, (folder / "chunks/f.%04d.png").string());
        options.chunk = FrameRange{first, first + kChunk - 1};
        // The planner gets the same options as the render, so the count recorded is the automatic
        // pre-roll.
        outcome.prerolls.push_back(PlanChunkRender(options, effect).prerollFrames);
        RunRender(options);
    }
    StillReader reader;
    HostFrame whole;
    HostFrame chunked;
    char name[32];
    for (int number = 1; number <= kFrames; ++number) {
        std::snprintf(name, sizeof name, "f.%04d.png", number);
        reader.Read(folder / "whole" / name, whole, c.depth);
        reader.Read(folder / "chunks" / name, chunked, c.depth);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                // The largest difference over the four channels, so a pixel counts once in
                // changedPixels however many channels differ.
                int largest = 0;
                if (c.depth == 16) {
                    const auto* a = pixels::PixelAt<PF_Pixel16>(whole.world(), x, y);
                    const auto* b = pixels::PixelAt<PF_Pixel16>(chunked.world(), x, y);
                    for (auto channel : {&PF_Pixel16::alpha, &PF_Pixel16::red, &PF_Pixel16::green,
                                         &PF_Pixel16::blue}) {
                        largest = std::max(largest, std::abs(int(a->*channel) - int(b->*channel)));
                    }
                } else {
                    const auto* a = pixels::PixelAt<PF_Pixel8>(whole.world(), x, y);
                    const auto* b = pixels::PixelAt<PF_Pixel8>(chunked.world(), x, y);
                    for (auto channel : {&PF_Pixel8::alpha, &PF_Pixel8::red, &PF_Pixel8::green,
                                         &PF_Pixel8::blue}) {
                        largest = std::max(largest, std::abs(int(a->*channel) - int(b->*channel)));
                    }
                }
                outcome.largestDifference = std::max(outcome.largestDifference, largest);
                outcome.changedPixels += largest > 0;
                ++outcome.pixels;
            }
        }
    }
    // A case writes 240 images; removing them here keeps 136 cases from piling up on disk.
    std::filesystem::remove_all(folder);
    return outcome;
}

TEST(ChunkAgreement, ChunksWithAutomaticPrerollGiveTheOnePieceFrames) {
    const testing::ScratchDir dir;
    WriteClip(dir, 8);
    WriteClip(dir, 16);
    const HostedEffect effect(AFTERGLAZE_MODULE_PATH);
    std::vector<Case> cases;
    for (const Choice& choice : OfferedChoices(effect.PopupItems("Transfer"))) {
        for (int depth : {8, 16}) {
            for (const char* curve : kCurves) cases.push_back({choice.name, depth, curve});
        }
    }
    // A choice added to or lost from the popup stops the test here, before any render; the total
    // is 136.
    ASSERT_EQ(cases.size(), 17u * 2 * 4);

    // Sized before the threads start: each worker writes only the elements whose index it took, so
    // no lock is needed and nothing is reallocated.
    std::vector<Outcome> outcomes(cases.size());
    std::vector<std::string> failures(cases.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        const HostedEffect own(AFTERGLAZE_MODULE_PATH);
        // next++ hands each index to exactly one worker, and an index past the end stops the loop.
        for (size_t i; (i = next++) < cases.size();) {
            try {
                outcomes[i] = RunCase(dir, own, cases[i], int(i));
            } catch (const std::exception& error) {
                // An exception leaving a thread's function would end the process, so its text is
                // kept for the checks after the join.
                failures[i] = error.what();
            }
        }
    };
    // The renders' notes on their pre-rolls go to a file, so that the table stands out.
    std::fflush(stderr);
    const int savedStderr = dup(STDERR_FILENO);
    const int notes = open((dir / "notes.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(notes, 0);
    // Redirects descriptor 2 for the whole process, so it comes before the workers start and is
    // undone only after they have joined.
    dup2(notes, STDERR_FILENO);
    close(notes);
    // hardware_concurrency may return 0, which the clamp turns into 1.
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 6u);
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) workers.emplace_back(work);
    for (std::thread& worker : workers) worker.join();
    // Sends what is still buffered to the notes file before descriptor 2 goes back.
    std::fflush(stderr);
    dup2(savedStderr, STDERR_FILENO);
    close(savedStderr);

    std::printf("%-26s %5s %-24s %-16s %10s %9s\n", "Transfer", "depth", "Accumulation", "pre-roll",
                "largest", "changed");
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const Outcome& o = outcomes[i];
        std::string prerolls;
        // Joins the chunks' counts with slashes: 0, 6, 6, 6 prints as 0/6/6/6.
        for (int p : o.prerolls) prerolls += (prerolls.empty() ? "" : "/") + std::to_string(p);
        std::printf("%-26s %5d %-24s %-16s %10d %8.3f%%\n", c.transfer.c_str(), c.depth,
                    c.curve.c_str(), prerolls.c_str(), o.largestDifference,
                    o.pixels ? 100.0 * double(o.changedPixels) / double(o.pixels) : 0.0);
        // A case that threw keeps its empty Outcome: 0 pixels, hence the guard on the division
        // above, and a difference of 0 that passes the next check. The failure text and the chunk
        // count catch it.
        EXPECT_EQ(failures[i], "") << c.transfer << " " << c.depth << " " << c.curve;
        EXPECT_LE(o.largestDifference, 1) << c.transfer << " " << c.depth << " " << c.curve;
        EXPECT_EQ(o.prerolls.size(), size_t(kFrames / kChunk));
    }
}

}  // namespace
}  // namespace afterglaze::cli
