// afterglaze demo: the built-in clip through every Transfer choice at 8 and 16 bits, with a
// contact sheet and a page to look at them.
#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "cli/atomic_write.h"
#include "cli/choice_names.h"
#include "cli/cli_error.h"
#include "cli/commands.h"
#include "cli/contact_sheet.h"
#include "cli/demo_clip.h"
#include "cli/demo_page.h"
#include "cli/effect_runner.h"
#include "cli/module_file.h"
#include "cli/png_io.h"
#include "cli/progress.h"
#include "cli/sequence_name.h"

namespace afterglaze::cli {
namespace {

constexpr char kFrameName[] = "frame.%04d.png";
constexpr int kSheetColumns = 5;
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

void WritePngFile(const std::filesystem::path& path, const Image& image, int level = 3) {
    WriteFileAtomically(path,
                        [&](std::FILE* file) { WritePng(image, file, path.string(), level); });
}

std::string DepthDirectory(int depth) {
    return std::to_string(depth) + "bit";
}

std::string Upper(std::string text) {
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

class DemoRenderer {
  public:
    DemoRenderer(const DemoOptions& options, EffectModule& module,
                 const std::vector<Choice>& transfers, ProgressReporter& progress)
        : options_(options),
          module_(module),
          transfers_(transfers),
          progress_(progress),
          columns_(SheetFrames(options.length)) {}

    // Writes the source and every choice at `depth`; returns the sheet's rows.
    std::vector<SheetRow> RenderDepth(int depth) {
        std::vector<Image> clip;
        for (int i = 0; i < options_.length; ++i) {
            clip.push_back(
                DemoClipFrame(options_.width, options_.height, i, options_.length, depth));
        }
        std::vector<SheetRow> rows;
        rows.push_back(WriteRow(depth, "Source", "source", clip));
        for (const Choice& choice : transfers_) {
            auto effect = module_.NewInstance();
            effect->SetChoice("Transfer", choice.name);
            std::vector<Image> rendered;
            for (int i = 0; i < options_.length; ++i) {
                rendered.push_back(effect->Render(clip[i], i));
                progress_.FrameDone();
            }
            rows.push_back(WriteRow(depth, choice.name, ChoiceKey(choice.name), rendered));
        }
        return rows;
    }

    const std::vector<int>& columns() const { return columns_; }

  private:
    SheetRow WriteRow(int depth, const std::string& label, const std::string& key,
                      const std::vector<Image>& frames) {
        const std::filesystem::path dir =
            std::filesystem::path(options_.outputDir) / DepthDirectory(depth) / key;
        std::filesystem::create_directories(dir);
        const SequenceName pattern((dir / kFrameName).string());
        for (size_t i = 0; i < frames.size(); ++i)
            WritePngFile(pattern.PathFor(int(i) + 1), frames[i]);
        SheetRow row{Upper(label), {}};
        for (int frame : columns_) row.frames.push_back(frames[frame - 1]);
        return row;
    }

    const DemoOptions& options_;
    EffectModule& module_;
    const std::vector<Choice>& transfers_;
    ProgressReporter& progress_;
    std::vector<int> columns_;
};

}  // namespace

int RunDemo(const DemoOptions& options) {
    auto module = LoadEffectModule(ModulePathFrom(options.module));
    const std::vector<Choice> transfers = OfferedChoices(module->PopupItems("Transfer"));
    const std::filesystem::path dir(options.outputDir);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) throw CliError(dir.string() + ": cannot create the directory: " + ec.message());

    const int choices = int(transfers.size());
    ProgressReporter progress(stderr, 2 * choices * options.length, options.quiet,
                              isatty(STDERR_FILENO));
    DemoRenderer renderer(options, *module, transfers, progress);
    std::vector<std::string> columnLabels;
    for (int frame : renderer.columns()) columnLabels.push_back("FRAME " + std::to_string(frame));

    const std::string sheet8 = "contact-sheet.png";
    const std::string sheet16 = "contact-sheet-16bit.png";
    // The sheets are written once and meant to be passed around: compress them hard.
    WritePngFile(dir / sheet8, ComposeContactSheet(columnLabels, renderer.RenderDepth(8)), 9);
    WritePngFile(dir / sheet16, ComposeContactSheet(columnLabels, renderer.RenderDepth(16)), 9);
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
