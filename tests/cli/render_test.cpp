// afterglaze render end to end, through the loaded module: the frames it writes equal the
// frames computed here from the Classic kernels directly, at both depths.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <random>

#include "cli/frames/atomic_write.h"
#include "cli/png/png_io.h"
#include "render/classic_kernels.h"
#include "tests/cli/support/test_support.h"
#include "tests/cli/support/tool_runner.h"

namespace afterglaze::cli {
namespace {

using testing::RunTool;
using testing::ScratchDir;

// The encoder writes into the stdio file that WriteFileAtomically hands to the callback; the path
// goes along to WritePng only as text.
void WriteFrame(const std::filesystem::path& path, const Image& image) {
    WriteFileAtomically(path, [&](std::FILE* file) { WritePng(image, file, path.string()); });
}

// The generator comes in by reference and is advanced by the draws, so successive calls give
// different frames while a fixed seed repeats the same series on the next run. The pixels set at
// the end need a width of at least 2.
Image RandomFrame(int width, int height, int depth, std::mt19937& random) {
    Image image(width, height, depth);
    std::uniform_int_distribution<int> sample(0, MaxChannel(depth));
    for (auto& value : image.rgba) value = uint16_t(sample(random));
    // Some fully transparent and fully opaque pixels, where the kernels take their shortcuts.
    image.Pixel(0, 0)[3] = 0;
    image.Pixel(1, 0)[3] = uint16_t(MaxChannel(depth));
    return image;
}

// A host world over the tool's image, channels reordered to alpha, red, green, blue.
class KernelWorld {
  public:
    // The tool's image holds red, green, blue, alpha and the host wants alpha first, so sample p +
    // 3 moves to p and the colours move up by one. world_.data points into this object's own
    // vectors: the world is usable only while the KernelWorld lives, and a member-wise copy would
    // still point at the buffers of the object it came from.
    explicit KernelWorld(const Image& image) : depth_(image.depth), samples_(image.rgba.size()) {
        world_.width = image.width;
        world_.height = image.height;
        world_.world_flags = depth_ == 16 ? PF_WorldFlag_DEEP : 0;
        for (size_t p = 0; p < samples_.size(); p += 4) {
            samples_[p] = image.rgba[p + 3];
            for (int c = 0; c < 3; ++c) samples_[p + 1 + c] = image.rgba[p + c];
        }
        // At 8 bits a host channel is one byte, so the samples are narrowed into bytes_ and the
        // world points there. What a kernel writes then lands in bytes_, and samples_ keeps the
        // values from construction.
        if (depth_ == 8) {
            bytes_.assign(samples_.begin(), samples_.end());
            world_.data = reinterpret_cast<PF_PixelPtr>(bytes_.data());
            // Rows are packed without padding: four one-byte channels a pixel, so 28 bytes for a
            // row of 7 pixels.
            world_.rowbytes = image.width * 4;
        } else {
            world_.data = reinterpret_cast<PF_PixelPtr>(samples_.data());
            // Four two-byte channels a pixel, so the same row of 7 pixels takes 56 bytes.
            world_.rowbytes = image.width * 8;
        }
    }

    PF_EffectWorld& world() { return world_; }

    // Undoes the constructor's reordering on the buffer the world points at, so after a kernel has
    // run on world() this gives the kernel's result.
    Image ToImage() const {
        Image image(world_.width, world_.height, depth_);
        for (size_t p = 0; p < image.rgba.size(); p += 4) {
            // The depth picks the buffer here just as it did in the constructor; reading samples_
            // at 8 bits would return the pixels from before the kernel ran.
            auto at = [&](size_t i) { return depth_ == 8 ? bytes_[i] : samples_[i]; };
            image.rgba[p + 3] = at(p);
            for (int c = 0; c < 3; ++c) image.rgba[p + c] = at(p + 1 + c);
        }
        return image;
    }

  private:
    int depth_;
    std::vector<uint16_t> samples_;
    std::vector<uint8_t> bytes_;
    // The braces zero the fields that the constructor leaves alone.
    PF_EffectWorld world_{};
};

// Ties the name given to --transfer to the kernel that computes the expected frames, so that both
// sides of a comparison use the same mode.
struct ClassicCase {
    const char* transfer;
    ClassicMode kernel;
};

const ClassicCase kClassicModes[] = {
    {"blend-classic", ClassicMode::kBlend},
    {"composite-over-classic", ClassicMode::kCompositeOver},
    {"composite-under-classic", ClassicMode::kCompositeUnder},
};

// The trail as the effect must build it: a transparent accumulation image at time 0 (or the
// first frame itself, for Clear To "Current Frame"), then one kernel call per frame.
std::vector<Image> ExpectedTrail(const std::vector<Image>& frames, ClassicMode kernel,
                                 const std::vector<PF_Fixed>& accumulation, bool clearToFrame) {
    // accum is made once, outside the loop, because it carries the trail from one kernel call to
    // the next; input and output are built anew for each frame. The accumulation list is indexed
    // by frame, so it needs at least as many entries as there are frames, which must not be empty
    // and must share one size and depth.
    std::vector<Image> expected;
    Image blank(frames[0].width, frames[0].height, frames[0].depth);
    KernelWorld accum(clearToFrame ? frames[0] : blank);
    for (size_t i = 0; i < frames.size(); ++i) {
        // The first frame already is the accumulation image in this case, so it is expected
        // unchanged and no kernel runs for it. Its accumulation value, accumulation[0], is then
        // not used.
        if (i == 0 && clearToFrame) {
            expected.push_back(frames[0]);
            continue;
        }
        KernelWorld input(frames[i]);
        KernelWorld output(blank);
        // Accumulation arrives as 16.16 fixed point, where 65536 is 1.0: 0xC000 is 49152, which
        // gives 0.75. The division is done in double and narrowed to float only for the kernel.
        RunClassicKernel(kernel, input.world(), accum.world(), output.world(),
                         float(accumulation[i] / 65536.0));
        expected.push_back(output.ToImage());
    }
    return expected;
}

struct RenderCase {
    ClassicCase mode;
    int depth;
};

// SetUp writes five input frames and keeps them in frames_; a test then renders the files with
// Render and hands the same frames to ExpectedTrail. The images must be equal sample for sample,
// with no tolerance.
class RenderThroughModule : public ::testing::TestWithParam<RenderCase> {
  protected:
    void SetUp() override {
        // The seed depends on the depth alone, so the three modes see the same frames at a given
        // depth.
        std::mt19937 random(1234 + GetParam().depth);
        std::filesystem::create_directory(dir_ / "in");
        std::filesystem::create_directory(dir_ / "out");
        // Numbering starts at 100 rather than 0 or 1, so a render that confused a frame's number
        // with its position in the sequence would show up in the output names or the keyframes.
        for (int i = 0; i < 5; ++i) {
            frames_.push_back(RandomFrame(7, 5, GetParam().depth, random));
            WriteFrame(dir_ / ("in/f." + std::to_string(100 + i) + ".png"), frames_.back());
        }
    }

    // The options are added after the fixed arguments. The checks are EXPECT and not ASSERT
    // because gtest's ASSERT macros return without a value, which a function returning images
    // cannot do.
    std::vector<Image> Render(std::vector<std::string> options) {
        std::vector<std::string> args = {"render",     (dir_ / "in/f.%d.png").string(),
                                         "-o",         (dir_ / "out/r.####.png").string(),
                                         "--transfer", GetParam().mode.transfer,
                                         "--module",   testing::ModulePath().string(),
                                         "--quiet"};
        args.insert(args.end(), options.begin(), options.end());
        const auto result = RunTool(args, dir_.path());
        EXPECT_EQ(result.exitCode, 0) << result.err;
        // Even a successful render can warn on standard error, so the exit code alone would not
        // show that it went without complaint.
        EXPECT_EQ(result.err, "");
        std::vector<Image> rendered;
        // The output keeps the input's frame number, and #### pads it to four digits: in/f.100.png
        // becomes out/r.0100.png.
        for (int i = 0; i < 5; ++i) {
            rendered.push_back(ReadPng(dir_ / ("out/r.0" + std::to_string(100 + i) + ".png")));
        }
        return rendered;
    }

    ClassicMode kernel() const { return GetParam().mode.kernel; }

    ScratchDir dir_;
    std::vector<Image> frames_;
};

TEST_P(RenderThroughModule, EqualsTheKernelsFrameByFrame) {
    const auto rendered = Render({"--accumulation", "60"});
    // 0.6 x 65536 is 39321.6, which rounds to 39322. Cutting it off would give 39321, a slightly
    // different accumulation from the one the comparison expects of the tool.
    const PF_Fixed sixty = PF_Fixed(std::lround(0.6 * 65536));
    EXPECT_EQ(rendered, ExpectedTrail(frames_, kernel(), std::vector<PF_Fixed>(5, sixty), false));
}

TEST_P(RenderThroughModule, StartsFromTheCurrentFrameWhenToldTo) {
    // The value is given here in two words, while the tool's message for an unknown --clear-to
    // lists current-frame, so this covers the other spelling too.
    const auto rendered = Render({"--clear-to", "Current Frame", "--accumulation", "90"});
    // 0.9 x 65536 is 58982.4, which rounds to 58982.
    const PF_Fixed ninety = PF_Fixed(std::lround(0.9 * 65536));
    EXPECT_EQ(rendered, ExpectedTrail(frames_, kernel(), std::vector<PF_Fixed>(5, ninety), true));
}

TEST_P(RenderThroughModule, FollowsAccumulationKeyframes) {
    // Frames 100 to 104 are 0 to 4 frames from the start: 20 %, 37.5 %, 55 %, 72.5 %, 90 %.
    const auto rendered = Render({"--accumulation", "0=20,4=90"});
    std::vector<PF_Fixed> keyed;
    // The steps between the keys are (90 - 20) / 4 = 17.5 points a frame. Each value is
    // interpolated first and rounded to fixed point last: frame 1 gives 0.375 x 65536 = 24576
    // exactly, frame 2 gives 36044.8 and so 36045.
    for (int i = 0; i < 5; ++i) keyed.push_back(PF_Fixed(std::lround((0.2 + 0.175 * i) * 65536)));
    EXPECT_EQ(rendered, ExpectedTrail(frames_, kernel(), keyed, false));
}

// Three modes at two depths make six cases, and each of the three tests above runs once for each.
std::vector<RenderCase> AllCases() {
    std::vector<RenderCase> cases;
    for (const ClassicCase& mode : kClassicModes) {
        for (int depth : {8, 16}) cases.push_back({mode, depth});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(ClassicModes, RenderThroughModule, ::testing::ValuesIn(AllCases()),
                         [](const auto& info) {
                             // gtest allows only letters, digits and underscores in a parameter's
                             // name, so the hyphens go: blend-classic at 8 bits becomes
                             // blendclassic8.
                             std::string name = info.param.mode.transfer;
                             std::erase(name, '-');
                             return name + std::to_string(info.param.depth);
                         });

TEST(RenderSixteenBit, EveryHostValueSurvivesTheWholeTrip) {
    // Accumulation 0 with "Blend - Classic" passes each frame through unchanged, so what comes
    // out is what went in, through file, host and file again.
    ScratchDir dir;
    // 256 x 129 is 33024 pixels, enough for the 32769 values from 0 to 32768; 128 rows would stop
    // one short, at 32767.
    Image image(256, 129, 16);
    for (int i = 0; i < image.width * image.height; ++i) {
        // Past the top value the ramp stays there, so the last 255 pixels repeat 32768 instead of
        // leaving the host's range.
        const int v = std::min(i, int(PF_MAX_CHAN16));
        uint16_t* p = image.Pixel(i % image.width, i / image.width);
        // The channels differ so that a swap of two would be noticed. Colour is also independent
        // of alpha: the first pixel has alpha 0 and green at its maximum, so a step that cleared
        // or premultiplied the colour of transparent pixels would fail the test.
        p[0] = uint16_t(v);
        p[1] = uint16_t(PF_MAX_CHAN16 - v);
        p[2] = uint16_t(v / 2);
        p[3] = uint16_t(v);
    }
    WriteFrame(dir / "in.png", image);
    const auto result = RunTool(
        {"render", (dir / "in.png").string(), "-o", (dir / "out.png").string(), "--transfer",
         "blend-classic", "--accumulation", "0", "--module", testing::ModulePath().string(), "-q"},
        dir.path());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(ReadPng(dir / "out.png"), image);
}

TEST(RenderSizeChange, WarnsAndStartsTheTrailAfresh) {
    ScratchDir dir;
    std::mt19937 random(99);
    // A braced list is evaluated from left to right, so the draws, and with them the frames, come
    // in a fixed order.
    std::vector<Image> frames = {RandomFrame(6, 4, 8, random), RandomFrame(6, 4, 8, random),
                                 RandomFrame(5, 4, 8, random), RandomFrame(5, 4, 8, random)};
    for (size_t i = 0; i < frames.size(); ++i) {
        WriteFrame(dir / ("in." + std::to_string(i + 1) + ".png"), frames[i]);
    }
    const auto result = RunTool(
        {"render", (dir / "in.%d.png").string(), "-o", (dir / "out.%d.png").string(), "--transfer",
         "composite-under-classic", "--module", testing::ModulePath().string(), "-q"},
        dir.path());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The warning appears although -q is given. It is searched for, not compared with the whole of
    // standard error.
    EXPECT_NE(result.err.find("warning: " + (dir / "in.3.png").string() +
                              " is 5x4, the frame before is 6x4"),
              std::string::npos)
        << result.err;
    // No --accumulation is passed, so 0xC000, which is 49152 / 65536 = 75 %, stands for the tool's
    // default. The expected trail is built from frames 3 and 4 alone: if anything of the 6x4
    // frames carried over, out.3.png would differ.
    const auto expectedAfter = ExpectedTrail({frames[2], frames[3]}, ClassicMode::kCompositeUnder,
                                             {0xC000, 0xC000}, false);
    EXPECT_EQ(ReadPng(dir / "out.3.png"), expectedAfter[0]);
    EXPECT_EQ(ReadPng(dir / "out.4.png"), expectedAfter[1]);
}

TEST(RenderNames, ModuleWithoutSlashIsInTheCurrentFolderAndPercentPercentIsAPercentSign) {
    ScratchDir dir;
    // The system loader looks up a name without a slash in its library paths and not in the
    // current folder, so this copy is found only if the tool resolves the name itself.
    std::filesystem::copy_file(testing::ModulePath(), dir / "Afterglaze.so");
    std::mt19937 random(3);
    WriteFrame(dir / "in.1.png", RandomFrame(4, 3, 8, random));
    WriteFrame(dir / "in.2.png", RandomFrame(4, 3, 8, random));
    // The input, output and module names are all relative, so they hold only with the scratch
    // folder as the working folder, the last argument of RunTool here.
    const auto result =
        RunTool({"render", "in.%d.png", "-o", "100%%.%02d.png", "--module", "Afterglaze.so", "-q"},
                dir.path(), "", dir.path());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // %% gives one percent sign and %02d two digits, so frame 1 of 100%%.%02d.png is 100%.01.png.
    EXPECT_TRUE(std::filesystem::exists(dir / "100%.01.png"));
    EXPECT_TRUE(std::filesystem::exists(dir / "100%.02.png"));
}

// The files a render writes, byte for byte, with so many threads.
std::map<std::string, std::vector<uint8_t>> RenderedBytes(const ScratchDir& dir,
                                                          const std::string& transfer, int depth,
                                                          int threads) {
    const auto out = dir / ("out" + std::to_string(threads));
    std::filesystem::create_directory(out);
    const auto result =
        RunTool({"render", (dir / "in/f.%02d.png").string(), "-o", (out / "r.%02d.png").string(),
                 "--transfer", transfer, "--depth", std::to_string(depth), "--threads",
                 std::to_string(threads), "--module", testing::ModulePath().string(), "-q"},
                dir.path());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::map<std::string, std::vector<uint8_t>> files;
    // The order in which a directory lists its files is unspecified; the map sorts them by name,
    // so two results can be compared directly.
    for (const auto& entry : std::filesystem::directory_iterator(out)) {
        files[entry.path().filename().string()] = testing::ReadBytes(entry.path());
    }
    // The folder's name holds only the thread count and is used again for the next transfer and
    // depth. Files left in it could stand in for frames that a later render failed to write.
    std::filesystem::remove_all(out);
    return files;
}

TEST(RenderThreads, EveryThreadCountWritesTheSameBytesAsOne) {
    // 8-bit input frames, rendered at both depths: the 16-bit renders convert as they read.
    ScratchDir dir;
    std::filesystem::create_directory(dir / "in");
    std::mt19937 random(17);
    // 24 frames are three for each of the 8 threads in the largest case, so the threads have to
    // take further frames while others are still in work.
    for (int i = 0; i < 24; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "in/f.%02d.png", i);
        WriteFrame(dir / name, RandomFrame(37, 21, 8, random));
    }
    for (const char* transfer : {"composite-over-classic", "screen"}) {
        for (int depth : {8, 16}) {
            const auto one = RenderedBytes(dir, transfer, depth, 1);
            // Without this check, renders that wrote nothing at all would compare equal as empty
            // maps.
            EXPECT_EQ(one.size(), 24u);
            for (int threads : {2, 3, 8}) {
                // The comparison sits inside EXPECT_TRUE so that a failure prints the line below
                // and not the bytes of 48 files.
                EXPECT_TRUE(RenderedBytes(dir, transfer, depth, threads) == one)
                    << transfer << " at " << depth << " bits on " << threads << " threads";
            }
        }
    }
}

// Each mistake: how the input is spoiled, the arguments, and what the error must say. None
// may leave anything in out/.
struct BadInputCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything; they get the
    // input folder after its four good frames are written.
    void (*spoil)(const std::filesystem::path& in);
    std::vector<std::string> args;  // "IN" and "OUT" stand for the two directories
    // In the table below, 2 goes with arguments that are wrong in themselves or do not fit
    // together, and 1 with files, folders or modules that cannot be used.
    int exitCode;
    // Only the start of the error after "afterglaze: " is compared, so an entry may break off
    // where the rest comes from elsewhere, as in "is corrupt (".
    const char* message;  // "IN" stands for the input directory
};

// gtest finds this by its name and argument type. Without it a failing case would be shown as a
// dump of the struct's bytes.
void PrintTo(const BadInputCase& c, std::ostream* os) {
    *os << c.name;
}

class RenderBadInput : public ::testing::TestWithParam<BadInputCase> {};

TEST_P(RenderBadInput, FailsClearlyAndLeavesNoOutput) {
    ScratchDir dir;
    const auto in = dir / "in";
    std::filesystem::create_directory(in);
    std::filesystem::create_directory(dir / "out");
    std::mt19937 random(5);
    // The good frames are shot.0001.png to shot.0004.png; the table's entries rely on these names
    // and on there being four.
    for (int i = 1; i <= 4; ++i) {
        WriteFrame(in / ("shot.000" + std::to_string(i) + ".png"), RandomFrame(30, 20, 8, random));
    }
    GetParam().spoil(in);
    auto expand = [&](std::string text) {
        for (auto [from, to] : {std::pair{"IN", in.string()}, {"OUT", (dir / "out").string()}}) {
            // A marker can occur more than once in a text, so the search repeats until none is
            // left; it ends only because the folder's path does not itself contain the marker. The
            // case matters: "input" in a message is left alone.
            for (size_t at; (at = text.find(from)) != std::string::npos;) {
                text.replace(at, std::strlen(from), to);
            }
        }
        return text;
    };
    std::vector<std::string> args = {"render", "--module", testing::ModulePath().string()};
    for (const std::string& arg : GetParam().args) args.push_back(expand(arg));
    const auto result = RunTool(args, dir.path());
    EXPECT_EQ(result.exitCode, GetParam().exitCode);
    const std::string expected = "afterglaze: " + expand(GetParam().message);
    // A prefix comparison: substr takes at most as many characters as are expected, and an error
    // shorter than that simply compares unequal.
    EXPECT_EQ(result.err.substr(0, expected.size()), expected) << result.err;
    // One newline means one line of error, so neither a warning nor a second message may come with
    // it.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "out")) {
        left.push_back(entry.path().filename().string());
    }
    // gtest evaluates the streamed part only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(left.empty()) << left.front();
}

// The flip is applied before the cut, at the middle of the whole file. A keep of 0 means no cut,
// so this cannot make an empty file.
void Corrupt(const std::filesystem::path& file, size_t keep, bool flip) {
    auto bytes = testing::ReadBytes(file);
    // XOR with a value other than zero changes the byte whatever it was, so the damage does not
    // depend on the random pixels.
    if (flip) bytes[bytes.size() / 2] ^= 0x5a;
    if (keep) bytes.resize(keep);
    testing::WriteBytes(file, bytes);
}

const BadInputCase kBadInputs[] = {
    {"MissingFile",
     [](auto&) {},
     {"IN/absent.png", "-o", "OUT/x.png"},
     1,
     "IN/absent.png: no such file"},
    {"NoFrameMatches",
     [](auto&) {},
     {"IN/take.%04d.png", "-o", "OUT/x.%04d.png"},
     1,
     "IN/take.%04d.png: no frame matches"},
    {"Gap",
     [](auto& in) { std::filesystem::remove(in / "shot.0002.png"); },
     {"IN/shot.####.png", "-o", "OUT/x.####.png"},
     1,
     "IN/shot.####.png: frame 2 is missing; --allow-gaps renders the frames there are"},
    {"NotAPng",
     [](auto& in) {
         // The name still ends in .png and matches the pattern, so the frame can be refused only
         // for its contents.
         testing::WriteBytes(in / "shot.0003.png", {'G', 'I', 'F', '8'});
     },
     {"IN/shot.%04d.png", "-o", "OUT/x.%04d.png"},
     1,
     "IN/shot.0003.png: is not a PNG file"},
    {"TruncatedHeader",
     [](auto& in) { Corrupt(in / "shot.0004.png", 24, false); },
     {"IN/shot.%04d.png", "-o", "OUT/x.%04d.png"},
     1,
     "IN/shot.0004.png: is truncated (the file ends too early)"},
    // Found only when the pixels are read, after two frames were written: they are removed.
    {"TruncatedPixels",
     [](auto& in) {
         Corrupt(in / "shot.0003.png", testing::ReadBytes(in / "shot.0003.png").size() / 2, false);
     },
     {"IN/shot.%04d.png", "-o", "OUT/x.%04d.png"},
     1,
     "IN/shot.0003.png: is truncated (the file ends too early)"},
    {"TruncatedPixelsOnOneThread",
     [](auto& in) {
         // The same damage with the frames handled on one thread: the two frames before it must be
         // cleaned up there as well.
         Corrupt(in / "shot.0003.png", testing::ReadBytes(in / "shot.0003.png").size() / 2, false);
     },
     {"IN/shot.%04d.png", "-o", "OUT/x.%04d.png", "--threads", "1"},
     1,
     "IN/shot.0003.png: is truncated (the file ends too early)"},
    {"CorruptPixels",
     [](auto& in) { Corrupt(in / "shot.0003.png", 0, true); },
     {"IN/shot.%04d.png", "-o", "OUT/x.%04d.png"},
     1,
     "IN/shot.0003.png: is corrupt ("},
    {"UnreadableDirectoryAsFrame",
     [](auto& in) {
         // The file has to go first, since a directory cannot be created over it. The path then
         // exists, so "no such file" would be the wrong answer.
         std::filesystem::remove(in / "shot.0001.png");
         std::filesystem::create_directory(in / "shot.0001.png");
     },
     {"IN/shot.0001.png", "-o", "OUT/x.png"},
     1,
     "IN/shot.0001.png: is a directory, not a PNG file"},
    {"TooWideForTheHost",
     [](auto& in) { WriteFrame(in / "shot.0001.png", Image(30001, 1, 8)); },
     {"IN/shot.%04d.png", "-o", "OUT/x.%04d.png"},
     1,
     "IN/shot.0001.png: is 30001x1; the host renders at most 30000 pixels a side"},
    {"UnknownOption",
     [](auto&) {},
     {"IN/shot.%04d.png", "-o", "OUT/x.%04d.png", "--fast"},
     2,
     "unknown option --fast for render; afterglaze --help lists them"},
    {"UnknownTransfer",
     [](auto&) {},
     {"IN/shot.%04d.png", "-o", "OUT/x.%04d.png", "--transfer", "Glow"},
     2,
     // The names are the loaded module's own.
     "--transfer \"Glow\": unknown; choose one of blend, composite-over, composite-under, "
     "screen, add, soft-light, hard-light, lighten, darken, multiply, difference, color, "
     "overlay, luminosity, blend-classic, composite-over-classic, composite-under-classic"},
    {"SeparatorIsNoTransfer",
     [](auto&) {},
     {"IN/shot.%04d.png", "-o", "OUT/x.%04d.png", "--transfer", "(-"},
     2,
     "--transfer \"(-\": unknown; choose one of blend,"},
    {"UnknownClearTo",
     [](auto&) {},
     {"IN/shot.%04d.png", "-o", "OUT/x.%04d.png", "--clear-to", "black"},
     2,
     "--clear-to \"black\": unknown; choose one of transparent, current-frame"},
    {"AccumulationOutOfRange",
     [](auto&) {},
     {"IN/shot.%04d.png", "-o", "OUT/x.%04d.png", "--accumulation", "0=75,3=101"},
     2,
     "--accumulation 0=75,3=101: 101 is above 100"},
    {"DepthOutOfRange",
     [](auto&) {},
     {"IN/shot.%04d.png", "-o", "OUT/x.%04d.png", "--depth", "10"},
     2,
     "--depth 10: must be 8 or 16"},
    {"OverwritesInput",
     [](auto&) {},
     {"IN/shot.%04d.png", "-o", "IN/../in/shot.####.png"},
     2,
     "IN/../in/shot.0001.png: is an input frame; the output must not overwrite the input"},
    {"SingleFileForASequence",
     [](auto&) {},
     {"IN/shot.%04d.png", "-o", "OUT/all.png"},
     2,
     "OUT/all.png names one file, but 4 frames are rendered; name a sequence such as "
     "out.%04d.png"},
    {"MissingModule",
     [](auto&) {},
     {"IN/shot.%04d.png", "-o", "OUT/x.%04d.png", "--module", "IN/none.so"},
     1,
     "IN/none.so: no such effect module; build it, or name one with --module"},
    {"ModuleIsATextFile",
     [](auto& in) {
         testing::WriteBytes(in / "notes.so", {'h', 'i', '\n'});
     },
     {"IN/shot.%04d.png", "-o", "OUT/x.%04d.png", "--module", "IN/notes.so"},
     1,
     "IN/notes.so: is not an effect module (not a shared library)"},
    {"ModuleIsAFolder",
     [](auto&) {},
     {"IN/shot.%04d.png", "-o", "OUT/x.%04d.png", "--module", "IN"},
     1,
     "IN: is a folder, not an effect module"},
    {"OutputOfUnknownKind",
     [](auto&) {},
     {"IN/shot.%04d.png", "-o", "OUT/x.%04d.bmp"},
     2,
     "OUT/x.%04d.bmp: unknown kind of output \".bmp\"; name frames (out.%04d.png) or a file in "
     "a still format (.png, .tif, .tiff, .exr, .dpx, .tga, .jpg, .jpeg) or a video (.mp4, .m4v, "
     ".mov, .mkv, .webm, .avi, .gif, .mxf)"},
    {"CompressionTheFormatLacks",
     [](auto&) {},
     {"IN/shot.%04d.png", "-o", "OUT/x.%04d.exr", "--compression", "lzw"},
     2,
     "--compression lzw: OpenEXR takes zip, none,"},
    {"DamagedTiff",
     [](auto& in) {
         // A little-endian TIFF header whose first directory starts at byte 8, right behind it.
         // The directory's count, 0xffff, announces 65535 entries, and the file ends there.
         const std::vector<uint8_t> start = {'I', 'I', 42, 0, 8, 0, 0, 0, 0xff, 0xff};
         testing::WriteBytes(in / "plate.tif", start);
     },
     {"IN/plate.tif", "-o", "OUT/x.tif"},
     1,
     "IN/plate.tif: cannot be read as an image ("},
    {"OutputWithoutExtension",
     [](auto&) {},
     {"IN/shot.0001.png", "-o", "OUT/x"},
     2,
     "OUT/x: has no extension; name frames"},
    {"OutputToStandardOutput",
     [](auto&) {},
     {"IN/shot.0001.png", "-o", "-"},
     2,
     "-o -: writing to standard output is not supported; name frames"},
    {"InputFromStandardInput",
     [](auto&) {},
     {"-", "-o", "OUT/x.png"},
     2,
     "reading frames from standard input is not supported; name a file"},
    {"OutputFolderMissing",
     [](auto&) {},
     {"IN/shot.%04d.png", "-o", "OUT/none/x.%04d.png"},
     1,
     "OUT/none/x.%04d.png: the folder OUT/none does not exist"},
    {"OutputFolderIsAFile",
     [](auto&) {},
     {"IN/shot.%04d.png", "-o", "IN/shot.0001.png/x.%04d.png"},
     1,
     "IN/shot.0001.png/x.%04d.png: IN/shot.0001.png is not a folder"},
};

// The names in the table are letters only, so they serve as gtest names without the clean-up that
// the transfer names need.
INSTANTIATE_TEST_SUITE_P(Inputs, RenderBadInput, ::testing::ValuesIn(kBadInputs),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace afterglaze::cli
