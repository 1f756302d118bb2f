// afterglaze demo: the built-in clip through every Transfer choice at 8 and 16 bits, with a
// contact sheet and a page to look at them. The choices render side by side, each in an effect
// instance of its own, one depth after the other.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>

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
#include "pixel_services/world_ops.h"

namespace afterglaze::cli {
namespace {

constexpr char kFrameName[] = "frame.%04d.png";
constexpr char kStillsFolder[] = "stills";
constexpr int kSheetColumns = 5;
// Each thread holds a frame and an encoder's buffers as it works, besides the trails of the
// depth's rows: by default no more than this many, so that a 1920x1080 demo stays under 1 GB on
// any machine.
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
    SequenceName frames;
    std::unique_ptr<HostedEffect> effect;  // none for the source row
    std::unique_ptr<HostedLayer> layer;
};

// The source row's frame: the clip as drawn.
void CopyFrame(const HostFrame& from, HostFrame& to) {
    to.Reshape("the demo clip", from.width(), from.height(), from.depth());
    pixels::CopyWorld(from.world(), to.world(), nullptr, nullptr);
}

// Renders every row of both sheets, a depth at a time, through the frame pipeline: the clip's
// frames are drawn once for all rows of the depth, each row is a stream of its own, and tiles
// go into the sheets as their frames are written, so no frame is kept once written.
class DemoRenderer {
  public:
    DemoRenderer(const DemoOptions& options, const std::filesystem::path& module,
                 const std::vector<Choice>& transfers, ProgressReporter& progress)
        : options_(options),
          module_(module),
          transfers_(transfers),
          progress_(progress),
          threads_(options.threads > 0 ? options.threads
                                       : std::min(ThreadsFor(0), kDefaultThreadsAtMost)),
          columns_(SheetFrames(options.length)) {
        std::vector<std::string> rowLabels = {"SOURCE"};
        keys_ = {"source"};
        for (const Choice& choice : transfers) {
            rowLabels.push_back(Upper(choice.name));
            keys_.push_back(ChoiceKey(choice.name));
        }
        std::vector<std::string> columnLabels;
        for (int frame : columns_) columnLabels.push_back("FRAME " + std::to_string(frame));
        for (int depth : {8, 16}) {
            sheets_.emplace_back(columnLabels, rowLabels, options.width, options.height, depth);
            for (const std::string& key : keys_) {
                std::filesystem::create_directories(std::filesystem::path(options.outputDir) /
                                                    DepthDirectory(depth) / key);
            }
        }
    }

    // One depth after the other, so that only one depth's instances hold their trails.
    void Render() {
        for (int depth : {8, 16}) RenderDepth(depth);
    }

    const std::vector<int>& columns() const { return columns_; }
    // The rows' folder names: "source", then each choice's.
    const std::vector<std::string>& keys() const { return keys_; }
    const Image& sheet(int depth) const { return sheets_[depth == 8 ? 0 : 1].image(); }

  private:
    // The clip's frames drawn ahead, shared by every row of the depth.
    static constexpr int kClipFrames = 6;

    void RenderDepth(int depth) {
        ContactSheet& sheet = sheets_[depth == 8 ? 0 : 1];
        std::vector<DemoRow> rows;
        for (size_t r = 0; r < keys_.size(); ++r) {
            const std::filesystem::path dir =
                std::filesystem::path(options_.outputDir) / DepthDirectory(depth) / keys_[r];
            DemoRow row{SequenceName((dir / kFrameName).string()), {}, {}};
            if (r > 0) {
                row.effect = std::make_unique<HostedEffect>(module_);
                row.layer = std::make_unique<HostedLayer>(*row.effect);
                row.layer->SetChoice("Transfer", transfers_[r - 1].name);
            }
            rows.push_back(std::move(row));
        }
        SharedFrameStages stages;
        stages.streams = int(rows.size());
        stages.readsInAnyOrder = true;
        stages.writesInAnyOrder = true;
        stages.read = [&](int index, HostFrame& clip) {
            clip.Reshape("the demo clip", options_.width, options_.height, depth);
            DrawDemoClipRows(clip.world(), index, options_.length, 0, options_.height);
        };
        stages.render = [&](int r, int index, const HostFrame& clip, HostFrame& output) {
            DemoRow& row = rows[size_t(r)];
            if (!row.layer) return CopyFrame(clip, output);
            output.Reshape("the demo clip", clip.width(), clip.height(), clip.depth());
            row.layer->Render(clip.world(), output.world(), index);
        };
        stages.write = [&](int r, int index, const HostFrame& output) {
            const DemoRow& row = rows[size_t(r)];
            writers_.With([&](StillWriter& writer) {
                writer.Write(output.world(), row.frames.PathFor(index + 1));
            });
            for (size_t c = 0; c < columns_.size(); ++c) {
                if (columns_[c] == index + 1) sheet.DrawTile(r, int(c), output.world());
            }
            if (row.layer) {
                std::lock_guard lock(progressMutex_);
                progress_.FrameDone();
            }
        };
        PipelineOptions pipeline;
        pipeline.threads = threads_;
        pipeline.stop = &InterruptFlag();
        pipeline.slots = kClipFrames;
        // Each thread renders or writes a frame, and two more wait between the stages.
        pipeline.outputs = threads_ + 2;
        if (!RunFramePipeline(options_.length, stages, pipeline)) {
            ThrowIfInterrupted();
            throw CliError("the demo was stopped");
        }
    }

    const DemoOptions& options_;
    const std::filesystem::path& module_;
    const std::vector<Choice>& transfers_;
    ProgressReporter& progress_;
    std::mutex progressMutex_;
    int threads_;
    std::vector<int> columns_;
    std::vector<std::string> keys_;
    std::vector<ContactSheet> sheets_;  // at 8 and at 16 bits
    ReusePool<StillWriter> writers_;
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
    WriteDemoStills(dir / DepthDirectory(8), kFrameName, renderer.keys(), options.length,
                    dir / kStillsFolder);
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
