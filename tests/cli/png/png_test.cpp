// PNG reading and writing: every colour type expands to the same RGBA, 16-bit host values
// survive a write and a read exactly, and each kind of bad file gets its own clear error.
#include <gtest/gtest.h>
#include <png.h>

#include <functional>
#include <random>

#include "cli/cli_error.h"
#include "cli/frames/atomic_write.h"
#include "cli/frames/sample_scale.h"
#include "cli/png/png_io.h"
#include "hostapi/pf_effect_api.h"
#include "tests/cli/support/test_support.h"

namespace afterglaze::cli {
namespace {

using testing::RawPng;
using testing::ScratchDir;

// ReadPng opens the file only after WriteFileAtomically has returned, so it reads a finished file.
// The name is fixed: a second call in the same directory replaces the first file.
Image WriteAndRead(const ScratchDir& dir, const Image& image) {
    const auto path = dir / "round.png";
    WriteFileAtomically(path, [&](std::FILE* file) { WritePng(image, file, path.string()); });
    return ReadPng(path);
}

// Samples are drawn over the host range of the depth, both ends included, so 16-bit values stop at
// MaxChannel(16) and not at 65535. The seed fixes the picture, which lets a failure be repeated.
Image RandomImage(int width, int height, int depth, unsigned seed) {
    Image image(width, height, depth);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> sample(0, MaxChannel(depth));
    for (auto& value : image.rgba) value = uint16_t(sample(random));
    return image;
}

TEST(PngRoundTrip, KeepsEveryPixelAtBothDepthsAndEveryCompression) {
    ScratchDir dir;
    const auto path = dir / "round.png";
    for (auto compression :
         {PngCompression::Fast, PngCompression::Balanced, PngCompression::Small}) {
        for (int depth : {8, 16}) {
            // The seed depends on the depth alone, so the three compressions store the same
            // picture and can differ only in how they pack it.
            const Image image = RandomImage(13, 7, depth, 42u + depth);
            WriteFileAtomically(
                path, [&](std::FILE* file) { WritePng(image, file, path.string(), compression); });
            EXPECT_EQ(ReadPng(path), image) << depth << "-bit, compression " << int(compression);
        }
    }
}

TEST(PngRoundTrip, AFrameOfSeveralDataChunksSurvives) {
    // Random samples do not compress: 1100 x 1000 at 16 bits is about 8.8 MB of data, more
    // than one chunk holds.
    ScratchDir dir;
    const Image image = RandomImage(1100, 1000, 16, 3);
    EXPECT_EQ(WriteAndRead(dir, image), image);
}

TEST(PngRoundTrip, EveryHostValueSurvivesSixteenBits) {
    ScratchDir dir;
    // One pixel for each host value from 0 to PF_MAX_CHAN16 inclusive, hence the + 1 here and the
    // <= in the loop.
    Image image(PF_MAX_CHAN16 + 1, 1, 16);
    for (int v = 0; v <= PF_MAX_CHAN16; ++v) {
        uint16_t* pixel = image.Pixel(v, 0);
        pixel[0] = uint16_t(v);
        // Green runs against the other channels, so a swap of green with a neighbour shows up at
        // every value but the middle one. It also puts full green under zero alpha in the first
        // pixel: colour must survive where nothing is visible, which premultiplying would destroy.
        pixel[1] = uint16_t(PF_MAX_CHAN16 - v);
        pixel[2] = uint16_t(v);
        pixel[3] = uint16_t(v);
    }
    EXPECT_EQ(WriteAndRead(dir, image), image);
}

TEST(SampleScale, HostRangeMapsOntoTheWholeFileRange) {
    EXPECT_EQ(HostToFile16(0), 0);
    EXPECT_EQ(HostToFile16(32768), 65535);
    EXPECT_EQ(FileToHost16(65535), 32768);
    // Every file value lands on the nearest host value.
    for (uint32_t file = 0; file <= 65535; ++file) {
        // A bound of 0.5 admits only the nearest value, as no file value falls exactly between
        // two. File value 1 is 0.500008 in host terms, so it must become 1; 0 would be just too
        // far off.
        const double exact = file * 32768.0 / 65535.0;
        EXPECT_LE(std::abs(FileToHost16(file) - exact), 0.5) << file;
    }
    // Going up to 16 bits and back must lose nothing, or an 8-bit picture would change by passing
    // through a 16-bit world.
    for (uint32_t value = 0; value <= 255; ++value) {
        EXPECT_EQ(Host16To8(Host8To16(value)), value);
    }
}

// One 2x1 file of each kind, and the RGBA it must read as.
struct ExpansionCase {
    const char* name;
    RawPng png;
    // The depth after expansion, 8 or 16, not the file's bit depth: 1-bit and 2-bit samples count
    // as 8.
    int depth;
    // In host values, so opaque is 255 at 8 bits and 32768 at 16, whatever range the file uses.
    std::vector<uint16_t> rgba;
};

// GoogleTest finds this by argument lookup and prints the name in place of a dump of the struct's
// bytes.
void PrintTo(const ExpansionCase& c, std::ostream* os) {
    *os << c.name;
}

class PngExpansion : public ::testing::TestWithParam<ExpansionCase> {};

TEST_P(PngExpansion, ReadsAsStraightRgba) {
    ScratchDir dir;
    const ExpansionCase& c = GetParam();
    testing::WriteRawPng(dir / "in.png", c.png);
    const Image image = ReadPng(dir / "in.png");
    EXPECT_EQ(image.width, c.png.width);
    EXPECT_EQ(image.height, c.png.height);
    EXPECT_EQ(image.depth, c.depth);
    EXPECT_EQ(image.rgba, c.rgba);
    // The header read alone must report the expanded depth too: Grey1 gives 8 here, not 1, so a
    // caller can size its buffers from the header before any pixel is read.
    const PngHeader header = ReadPngHeader(dir / "in.png");
    EXPECT_EQ(header.depth, c.depth);
    EXPECT_EQ(header.width, c.png.width);
}

// The rows are packed as PNG packs them, high bits first and 16-bit samples high byte first, with
// no filter byte in front. For Grey1 the byte 0x80 holds the pixels 1 and 0, which expand to 255
// and 0.
RawPng Raw(int colorType, int bitDepth, std::vector<uint8_t> rows) {
    RawPng png;
    png.width = 2;
    png.height = 1;
    png.colorType = colorType;
    png.bitDepth = bitDepth;
    png.rows = std::move(rows);
    return png;
}

// What the transparency bytes mean depends on the colour type. For a palette they are one alpha
// per entry: in "Palette", index 1 takes colour 100, 150, 200 and alpha 64. For grey and RGB they
// are one key colour at two bytes a sample, so {0, 200} makes grey 200 transparent and leaves 10
// opaque.
RawPng WithTransparency(RawPng png, std::vector<uint8_t> trns, std::vector<uint8_t> palette = {}) {
    png.transparency = std::move(trns);
    png.palette = std::move(palette);
    return png;
}

RawPng Interlaced(RawPng png) {
    png.interlaced = true;
    return png;
}

// The 16-bit expectations are file values scaled by 32768/65535 and rounded: 0x8000 becomes 16384,
// and 2, 4, 6 become 1, 2, 3. Colours under zero alpha are expected unchanged, since the result is
// straight RGBA.
const ExpansionCase kExpansionCases[] = {
    {"Grey8", Raw(PNG_COLOR_TYPE_GRAY, 8, {10, 200}), 8, {10, 10, 10, 255, 200, 200, 200, 255}},
    {"Grey1", Raw(PNG_COLOR_TYPE_GRAY, 1, {0x80}), 8, {255, 255, 255, 255, 0, 0, 0, 255}},
    {"Grey8Keyed",
     WithTransparency(Raw(PNG_COLOR_TYPE_GRAY, 8, {10, 200}), {0, 200}),
     8,
     {10, 10, 10, 255, 200, 200, 200, 0}},
    {"GreyAlpha8",
     Raw(PNG_COLOR_TYPE_GRAY_ALPHA, 8, {10, 0, 200, 128}),
     8,
     {10, 10, 10, 0, 200, 200, 200, 128}},
    {"Rgb8", Raw(PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6}), 8, {1, 2, 3, 255, 4, 5, 6, 255}},
    {"Rgba8", Raw(PNG_COLOR_TYPE_RGBA, 8, {1, 2, 3, 0, 4, 5, 6, 7}), 8, {1, 2, 3, 0, 4, 5, 6, 7}},
    {"Palette",
     WithTransparency(Raw(PNG_COLOR_TYPE_PALETTE, 8, {1, 0}), {255, 64}, {9, 8, 7, 100, 150, 200}),
     8,
     {100, 150, 200, 64, 9, 8, 7, 255}},
    {"Palette2Bit",
     WithTransparency(Raw(PNG_COLOR_TYPE_PALETTE, 2, {0x40}), {}, {9, 8, 7, 1, 2, 3}),
     8,
     {1, 2, 3, 255, 9, 8, 7, 255}},
    {"Grey16",
     Raw(PNG_COLOR_TYPE_GRAY, 16, {0xff, 0xff, 0x80, 0x00}),
     16,
     {32768, 32768, 32768, 32768, 16384, 16384, 16384, 32768}},
    {"GreyAlpha16",
     Raw(PNG_COLOR_TYPE_GRAY_ALPHA, 16, {0, 2, 0, 0, 0xff, 0xff, 0x80, 0x00}),
     16,
     {1, 1, 1, 0, 32768, 32768, 32768, 16384}},
    {"Rgb16Keyed",
     WithTransparency(Raw(PNG_COLOR_TYPE_RGB, 16, {0, 0, 0, 0, 0, 0, 0xff, 0xff, 0, 2, 0, 4}),
                      {0, 0, 0, 0, 0, 0}),
     16,
     {0, 0, 0, 0, 32768, 1, 2, 32768}},
    {"Rgba16",
     Raw(PNG_COLOR_TYPE_RGBA, 16, {0, 2, 0, 4, 0, 6, 0xff, 0xff, 0, 0, 0, 0, 0, 0, 0, 0}),
     16,
     {1, 2, 3, 32768, 0, 0, 0, 0}},
    {"Rgba8Interlaced",
     Interlaced(Raw(PNG_COLOR_TYPE_RGBA, 8, {1, 2, 3, 0, 4, 5, 6, 7})),
     8,
     {1, 2, 3, 0, 4, 5, 6, 7}},
};

// The case name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(ColourTypes, PngExpansion, ::testing::ValuesIn(kExpansionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A render's decoder reads file after file, each into a world of the render's depth: every kind
// in turn, at both depths, reads as the file's own picture at that depth.
TEST(PngDecoder, OneDecoderReadsEveryKindInTurnIntoEitherDepth) {
    ScratchDir dir;
    // One decoder serves all the files on purpose: a palette, key colour or interlacing kept from
    // one file would spoil the next picture.
    PngDecoder decoder;
    for (int depth : {16, 8}) {
        for (const ExpansionCase& c : kExpansionCases) {
            testing::WriteRawPng(dir / c.name, c.png);
            Image expected(c.png.width, c.png.height, c.depth);
            expected.rgba = c.rgba;
            const PngHeader header = decoder.Open(dir / c.name);
            // Open has to come first, because the world is sized from the header it returns; Read
            // then fills that world at the world's depth, not the file's.
            WorldBuffer world(header.width, header.height, depth);
            decoder.Read(world.world());
            EXPECT_EQ(ImageFromWorld(world.world()), ConvertDepth(expected, depth))
                << c.name << " into " << depth << " bits";
        }
    }
}

// Each bad file, made from a good one, and the words its error must contain.
struct BadFileCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table can't capture; all they know comes in
    // through the two paths. A case may leave the bad path unwritten, as "Missing" does.
    void (*make)(const std::filesystem::path& good, const std::filesystem::path& bad);
    const char* problem;
    // True where the header is still intact, so that ReadPngHeader must succeed and only the full
    // read must fail.
    bool damageIsPastHeader = false;
};

void PrintTo(const BadFileCase& c, std::ostream* os) {
    *os << c.name;
}

class PngBadFile : public ::testing::TestWithParam<BadFileCase> {
  protected:
    // Only CliError counts as a refusal; any other exception escapes and fails the test. The
    // message must name the bad file, followed by a colon, as well as the problem.
    void ExpectRefused(const std::function<void()>& read) {
        try {
            read();
            ADD_FAILURE() << "no error for " << bad_;
        } catch (const CliError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(bad_.string() + ": "), std::string::npos) << message;
            EXPECT_NE(message.find(GetParam().problem), std::string::npos) << message;
        }
    }

    ScratchDir dir_;
    // Must stay below dir_: members are initialized in the order they are declared, and this path
    // is built from the directory.
    std::filesystem::path bad_ = dir_ / "bad.png";
};

TEST_P(PngBadFile, IsRefusedWithItsNameAndProblem) {
    const auto good = dir_ / "good.png";
    // Noise hardly compresses, so its 4800 bytes of samples make up nearly the whole file. The
    // cases that cut or change the file at its middle rely on this to hit pixel data and not the
    // header.
    const Image image = RandomImage(40, 30, 8, 7);
    WriteFileAtomically(good, [&](std::FILE* file) { WritePng(image, file, "good"); });
    GetParam().make(good, bad_);
    ExpectRefused([&] { ReadPng(bad_); });
    if (GetParam().damageIsPastHeader) {
        EXPECT_EQ(ReadPngHeader(bad_).width, 40);
    } else {
        ExpectRefused([&] { ReadPngHeader(bad_); });
    }
}

const BadFileCase kBadFiles[] = {
    {"Missing", [](auto&, auto&) {}, "no such file"},
    {"Directory", [](auto&, auto& bad) { std::filesystem::create_directory(bad); },
     "is a directory"},
    {"Empty", [](auto&, auto& bad) { testing::WriteBytes(bad, {}); }, "is not a PNG file"},
    {"Text",
     [](auto&, auto& bad) {
         // Nine bytes, one more than the PNG signature, so the refusal must come from the content
         // and not from a short read.
         testing::WriteBytes(bad, {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r'});
     },
     "is not a PNG file"},
    {"TruncatedInHeader",
     [](auto& good, auto& bad) {
         auto bytes = testing::ReadBytes(good);
         // Cuts inside IHDR: 8 bytes of signature, 8 of length and type, then only the 4 of the
         // width.
         bytes.resize(20);
         testing::WriteBytes(bad, bytes);
     },
     "truncated"},
    {"TruncatedInPixels",
     [](auto& good, auto& bad) {
         auto bytes = testing::ReadBytes(good);
         bytes.resize(bytes.size() / 2);
         testing::WriteBytes(bad, bytes);
     },
     "truncated", true},
    {"CorruptPixels",
     [](auto& good, auto& bad) {
         auto bytes = testing::ReadBytes(good);
         bytes[bytes.size() / 2] ^= 0x5a;
         testing::WriteBytes(bad, bytes);
     },
     "corrupt", true},
    {"CorruptHeader",
     [](auto& good, auto& bad) {
         auto bytes = testing::ReadBytes(good);
         // Byte 17 is the second of the width's four, so 40 turns into 65576, which is still a
         // legal PNG width.
         bytes[17] ^= 0x01;  // inside IHDR: its CRC no longer matches
         testing::WriteBytes(bad, bytes);
     },
     "corrupt"},
};

INSTANTIATE_TEST_SUITE_P(Files, PngBadFile, ::testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace afterglaze::cli
