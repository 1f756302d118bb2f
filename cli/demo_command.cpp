// afterglaze demo: the built-in clip through every Transfer choice at 8 and 16 bits, with a
// contact sheet and a page to look at them. The choices and depths render side by side, each in
// an effect instance of its own.
#include <unistd.h>

#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "cli/choice_names.h"
#include "cli/cli_error.h"
#include "cli/commands.h"
#include "cli/demo/contact_sheet.h"
#include "cli/demo/demo_cleanup.h"
#include "cli/demo/demo_clip.h"
#include "cli/demo/demo_page.h"
#include "cli/demo/demo_stills.h"
#include "cli/effect_runner.h"
#include "cli/frames/atomic_write.h"
#include "cli/frames/frame_pipeline.h"
#include "cli/frames/reuse_pool.h"
#include "cli/frames/sequence_name.h"
#include "cli/frames/still_io.h"
#include "cli/interrupts.h"
#include "cli/module_file.h"
#include "cli/png/png_io.h"
#include "cli/progress.h"

namespace afterglaze::cli {
namespace {

constexpr char kFrameName[] = "frame.%04d.png";
constexpr char kStillsFolder[] = "stills";
constexpr int kSheetColumns = 5;
// Each thread holds a frame as it renders, besides the trail every row keeps: by default no
// more than this many, so that a 1920x1080 demo stays under 1 GB on any machine.
constexpr int kDefaultThreadsAtMost = 10;
// The rows shown large on the page: a host mode, a classic one and two that look unlike it.
const std::vector<std::string> kLargeRows = {"Blend", "Screen", "Difference",
                                             "Composite Over - Classic"};

// Frame numbers (from 1) spread evenly from the first frame to the last.
std::vector<int> SheetFrames(int length) {
    std::vector<int> frames;
    for (int k = 0; k < kSheetColumns; ++k) {
        const int frame = 1 + int(std::lround(double(k) * (length - 1) / (kSheetColumns - 1)));
        if (frames.empty() || frames.back() != frame) frames.push_back(frame);
    }
    return frames;
}

std::string DepthDirectory(int depth) {
    return std::to_string(depth) + "bit";
}

std::string Upper(std::string text) {
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// One row of a sheet: the clip itself, or the clip through one Transfer choice in an effect
// instance of its own (in a host of its own, so that rows render on different threads).
struct DemoRow {
    int depth;
    int sheetRow;
    SequenceName frames;
    std::unique_ptr<HostedEffect> effect;  // none for the source row
    std::unique_ptr<HostedLayer> layer;
    int done = 0;  // frames rendered and written
    bool running = false;
};

// Renders every row of both sheets side by side on the threads there are. The clip is drawn
// once per depth for all rows; tiles go into the sheets as their frames pass, so no frame is
// kept once written.
class DemoRenderer {
  public:
    DemoRenderer(const DemoOptions& options, const std::filesystem::path& module,
                 const std::vector<Choice>& transfers, ProgressReporter& progress)
        : options_(options),
          progress_(progress),
          threads_(options.threads > 0 ? options.threads
                                       : std::min(ThreadsFor(0), kDefaultThreadsAtMost)),
          columns_(SheetFrames(options.length)) {
        std::vector<std::string> rowLabels = {"SOURCE"};
        std::vector<std::string> keys = {"source"};
        for (const Choice& choice : transfers) {
            rowLabels.push_back(Upper(choice.name));
            keys.push_back(ChoiceKey(choice.name));
        }
        std::vector<std::string> columnLabels;
        for (int frame : columns_) columnLabels.push_back("FRAME " + std::to_string(frame));
        for (int d = 0; d < 2; ++d) {
            for (HostFrame& frame : clips_[d].frames) {
                frame.Reshape("the demo clip", options.width, options.height, d == 0 ? 8 : 16);
            }
            sheets_.emplace_back(columnLabels, rowLabels, options.width, options.height,
                                 d == 0 ? 8 : 16);
        }
        for (int d = 0; d < 2; ++d) {
            for (size_t r = 0; r < keys.size(); ++r) {
                const std::filesystem::path dir = std::filesystem::path(options.outputDir) /
                                                  DepthDirectory(d == 0 ? 8 : 16) / keys[r];
                std::filesystem::create_directories(dir);
                auto row = std::make_unique<DemoRow>(
                    DemoRow{d, int(r), SequenceName((dir / kFrameName).string()), {}, {}});
                if (r > 0) {
                    row->effect = std::make_unique<HostedEffect>(module);
                    row->layer = std::make_unique<HostedLayer>(*row->effect);
                    row->layer->SetChoice("Transfer", transfers[r - 1].name);
                }
                rows_.push_back(std::move(row));
            }
        }
    }

    // Each row takes the clip's frames in order, and rows run side by side; the clip's frames
    // are drawn ahead into a ring of kClipFrames, a slot drawn again once every row of its depth
    // has passed it. The row furthest behind goes first, so that the ring keeps moving.
    void Render() {
        std::vector<std::thread> helpers;
        for (int t = 1; t < threads_; ++t) {
            try {
                helpers.emplace_back([this] { Work(); });
            } catch (const std::system_error&) {
                break;
            }
        }
        Work();
        for (std::thread& helper : helpers) helper.join();
        if (error_) std::rethrow_exception(error_);
    }

    const std::vector<int>& columns() const { return columns_; }
    const Image& sheet(int depth) const { return sheets_[depth == 8 ? 0 : 1].image(); }

  private:
    static constexpr int kClipFrames = 3;
    static constexpr int kClipBands = 16;  // a clip frame is drawn by as many threads at once

    struct Clip {
        HostFrame frames[kClipFrames];
        int frameIn[kClipFrames] = {-1, -1, -1};  // the frame each slot holds, -1 while drawn
        int next = 0;                             // the next frame to draw
        int bandsStarted = 0;                     // of the next frame
        int bandsDone = 0;
    };

    struct Task {
        int clipDepth = -1;  // draw a band of this depth's next clip frame, or
        int band = 0;
        DemoRow* row = nullptr;  // take this row one frame on
    };

    int Slowest(int depth) const {
        int slowest = options_.length;
        for (const auto& row : rows_) {
            if (row->depth == depth) slowest = std::min(slowest, row->done);
        }
        return slowest;
    }

    Task Pick() {
        if (error_) return {};
        for (int d = 0; d < 2; ++d) {
            Clip& clip = clips_[d];
            if (clip.bandsStarted < kClipBands && clip.next < options_.length &&
                clip.next < Slowest(d) + kClipFrames) {
                clip.frameIn[clip.next % kClipFrames] = -1;
                return {d, clip.bandsStarted++, nullptr};
            }
        }
        DemoRow* best = nullptr;
        for (const auto& row : rows_) {
            if (row->running || row->done >= options_.length) continue;
            if (clips_[row->depth].frameIn[row->done % kClipFrames] != row->done) continue;
            if (!best || row->done < best->done) best = row.get();
        }
        if (best) best->running = true;
        return {-1, 0, best};
    }

    void Work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            const Task task = Pick();
            if (task.clipDepth < 0 && !task.row) {
                if (running_ == 0) break;
                changed_.wait(lock);
                continue;
            }
            ++running_;
            lock.unlock();
            std::exception_ptr error;
            try {
                if (task.row) {
                    Step(*task.row);
                } else {
                    Clip& clip = clips_[task.clipDepth];
                    PF_EffectWorld& world = clip.frames[clip.next % kClipFrames].world();
                    DrawDemoClipRows(world, clip.next, options_.length,
                                     world.height * task.band / kClipBands,
                                     world.height * (task.band + 1) / kClipBands);
                }
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            --running_;
            if (error && !error_) error_ = error;
            if (task.row) {
                task.row->running = false;
                ++task.row->done;
                if (task.row->layer) progress_.FrameDone();
            } else {
                Clip& clip = clips_[task.clipDepth];
                if (++clip.bandsDone == kClipBands) {
                    clip.frameIn[clip.next % kClipFrames] = clip.next;
                    ++clip.next;
                    clip.bandsStarted = clip.bandsDone = 0;
                }
            }
            changed_.notify_all();
        }
        changed_.notify_all();
    }

    // The row's next frame: rendered (but for the source row), written, and put on the sheet
    // if it is one of the sheet's columns.
    void Step(DemoRow& row) {
        ThrowIfInterrupted();
        const int index = row.done;
        const HostFrame& clip = clips_[row.depth].frames[index % kClipFrames];
        // One pool for both depths, its buffers reshaped in place, so that there are only ever
        // as many as rows rendering at once.
        outputs_.With([&](WorldBuffer& output) {
            const PF_EffectWorld* frame = &clip.world();
            if (row.layer) {
                output.Reshape(clip.width(), clip.height(), clip.depth());
                row.layer->Render(clip.world(), output.world(), index);
                frame = &output.world();
            }
            writers_.With(
                [&](StillWriter& writer) { writer.Write(*frame, row.frames.PathFor(index + 1)); });
            for (size_t c = 0; c < columns_.size(); ++c) {
                if (columns_[c] == index + 1)
                    sheets_[row.depth].DrawTile(row.sheetRow, int(c), *frame);
            }
        });
    }

    const DemoOptions& options_;
    ProgressReporter& progress_;
    int threads_;
    std::vector<int> columns_;
    Clip clips_[2];                     // at 8 and at 16 bits
    std::vector<ContactSheet> sheets_;  // likewise
    std::vector<std::unique_ptr<DemoRow>> rows_;
    ReusePool<WorldBuffer> outputs_;  // frames being rendered
    ReusePool<StillWriter> writers_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int running_ = 0;
    std::exception_ptr error_;
};

}  // namespace

int RunDemo(const DemoOptions& options) {
    const InterruptScope interrupts;
    const std::filesystem::path module = ModulePathFrom(options.module);
    const std::vector<Choice> transfers =
        OfferedChoices(HostedEffect(module).PopupItems("Transfer"));
    const std::filesystem::path dir(options.outputDir);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) throw CliError(dir.string() + ": cannot create the directory: " + ec.message());
    RemoveDemoFrames(dir, {DepthDirectory(8), DepthDirectory(16)}, kFrameName, kStillsFolder);

    const int choices = int(transfers.size());
    ProgressReporter progress(stderr, 2 * choices * options.length, options.quiet,
                              isatty(STDERR_FILENO));
    DemoRenderer renderer(options, module, transfers, progress);
    try {
        renderer.Render();
        ThrowIfInterrupted();
    } catch (...) {
        // A demo cut short, by an interrupt or a failure, leaves none of its frames.
        progress.Finish();
        RemoveDemoFrames(dir, {DepthDirectory(8), DepthDirectory(16)}, kFrameName, kStillsFolder);
        throw;
    }
    const std::string sheet8 = "contact-sheet.png";
    const std::string sheet16 = "contact-sheet-16bit.png";
    // The sheets are written once and meant to be passed around: compress them hard.
    for (const auto& [name, depth] : {std::pair{sheet8, 8}, std::pair{sheet16, 16}}) {
        WriteFileAtomically(dir / name, [&](std::FILE* file) {
            WritePng(renderer.sheet(depth), file, (dir / name).string(), PngCompression::Small);
        });
    }
    std::vector<std::string> keys = {"source"};
    for (const Choice& choice : transfers) keys.push_back(ChoiceKey(choice.name));
    WriteDemoStills(dir / DepthDirectory(8), kFrameName, keys, options.length, dir / kStillsFolder);
    progress.Finish();

    DemoPage page;
    page.width = options.width;
    page.height = options.height;
    page.length = options.length;
    page.accumulation = "75 %";
    page.sheetFrames = renderer.columns();
    page.rows.push_back({"Source", DepthDirectory(8) + "/source"});
    for (const Choice& choice : transfers) {
        page.rows.push_back({choice.name, DepthDirectory(8) + "/" + ChoiceKey(choice.name)});
    }
    page.largeRows = kLargeRows;
    page.sheet8 = sheet8;
    page.sheet16 = sheet16;
    page.frameName = kFrameName;
    const std::string html = DemoIndexHtml(page);
    WriteFileAtomically(dir / "index.html",
                        [&](std::FILE* file) { std::fwrite(html.data(), 1, html.size(), file); });

    std::printf("Every Transfer choice, at 8 and 16 bits, is in %s\n", dir.string().c_str());
    std::printf("Look at %s in a browser, or at the contact sheet %s\n",
                (dir / "index.html").string().c_str(), (dir / sheet8).string().c_str());
    return 0;
}

}  // namespace afterglaze::cli
