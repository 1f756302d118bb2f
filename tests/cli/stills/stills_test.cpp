// Still frames of every format: what each writes reads back as the render wrote it (exactly
// wherever the format stores the render's integers), files made by other software read with
// straight alpha in the host's range, and damaged files are refused by name.
#include <OpenImageIO/imageio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <numeric>
#include <random>

#include "cli/cli_error.h"
#include "cli/frames/atomic_write.h"
#include "cli/frames/sample_scale.h"
#include "cli/frames/still_io.h"
#include "cli/png/png_phys.h"
#include "cli/stills/half_rows.h"
#include "cli/stills/still_format.h"
#include "cli/stills/still_samples.h"
#include "tests/cli/stills/stills_support.h"
#include "tests/cli/support/test_support.h"

namespace afterglaze::cli {
namespace {

using testing::ReadStill;
using testing::ReadStillHeader;
using testing::ScratchDir;
using testing::Write;

// StillFormatFor is given a file name, so an "x" goes before the extension. An extension it does
// not know throws std::runtime_error, which EXPECT_THROW for UsageError does not accept, so a
// mistyped row cannot pass as a refused compression.
const StillFormat& Format(const std::string& extension) {
    if (const StillFormat* format = StillFormatFor("x" + extension)) return *format;
    throw std::runtime_error("no format for " + extension);
}

// The seed is fixed by each caller, so a failure repeats with the same pixels. Both ends of the
// distribution are included, so MaxChannel itself can occur, and alpha is as random as colour.
Image RandomImage(int width, int height, int depth, unsigned seed) {
    Image image(width, height, depth);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> sample(0, MaxChannel(depth));
    for (auto& value : image.rgba) value = uint16_t(sample(random));
    return image;
}

// Every host value in every channel, with alpha running the other way round.
Image EveryValue(int depth) {
    // The range includes its maximum, hence the one added. At depth 8 this gives 256 values in one
    // row; at depth 16 it gives 32769 values, and (32769 + 255) / 256 rounds up to 129 rows.
    const int count = MaxChannel(depth) + 1;
    Image image(256, (count + 255) / 256, depth);
    for (int i = 0; i < image.width * image.height; ++i) {
        // The 129 rows hold 33024 pixels, 255 more than there are values, so the last pixels
        // repeat the maximum instead of running out of range.
        const uint16_t v = uint16_t(std::min(i, count - 1));
        uint16_t* pixel = &image.rgba[size_t(i) * 4];
        pixel[0] = v;
        // Running against red, this pairs full colour with zero alpha and the reverse. A format
        // that multiplied colour by alpha on the way through could not give these pixels back
        // exactly.
        pixel[1] = uint16_t(count - 1 - v);
        pixel[2] = v;
        pixel[3] = uint16_t(count - 1 - v);
    }
    return image;
}

// Smooth and opaque, for a lossy format.
Image Gradient(int depth) {
    Image image(64, 32, depth);
    const int max = MaxChannel(depth);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            uint16_t* pixel = image.Pixel(x, y);
            // Dividing by the last index, not the width, makes the ramp end on the maximum: at
            // depth 16, column 1 holds 32768 / 63 = 520 and column 63 holds 32768. The product is
            // at most 32768 * 63, well within an int.
            pixel[0] = uint16_t(max * x / (image.width - 1));
            pixel[1] = uint16_t(max * y / (image.height - 1));
            pixel[2] = uint16_t(max / 2);
            // Full alpha is needed for the plain JPEG write, which refuses any transparency.
            pixel[3] = uint16_t(max);
        }
    }
    return image;
}

// The largest difference of colour (where alpha is at least an eighth) and of alpha.
std::pair<int, int> LargestDifference(const Image& a, const Image& b) {
    int colour = 0;
    int alpha = 0;
    // Only the size of a bounds the loop and its depth sets the threshold, so b must have the same
    // size and depth. The samples are promoted to int before subtracting, so a difference may be
    // negative until std::abs.
    for (size_t i = 0; i < a.rgba.size(); i += 4) {
        alpha = std::max(alpha, std::abs(a.rgba[i + 3] - b.rgba[i + 3]));
        // Colour stored multiplied by alpha loses precision when a small alpha is divided out
        // again, so those pixels count for alpha only. At depth 8 an alpha of 31 is skipped (248 <
        // 255) and 32 is compared (256); at depth 16 the limit is 4096.
        if (a.rgba[i + 3] * 8 < MaxChannel(a.depth)) continue;
        for (int c = 0; c < 3; ++c)
            colour = std::max(colour, std::abs(a.rgba[i + c] - b.rgba[i + c]));
    }
    return {colour, alpha};
}

// One row of the round trip table. Both tolerances count steps at the render's depth, since the
// file's pixels are converted back to that depth before they are compared.
struct RoundTrip {
    const char* name;
    const char* extension;
    int depth;  // of the render
    bool noAlpha;
    int readDepth;        // what the file reads as
    int colourTolerance;  // 0: exact, at the render's depth
    // The exact comparison is used only when both tolerances are zero. A row with a colour
    // tolerance and zero here, such as Exr8, still demands exact alpha, through LargestDifference.
    int alphaTolerance;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in its messages
// instead of the bytes of the struct.
void PrintTo(const RoundTrip& c, std::ostream* os) {
    *os << c.name;
}

class StillRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(StillRoundTrip, ReadsBackWhatWasWritten) {
    const RoundTrip& c = GetParam();
    ScratchDir dir;
    // Neighbouring pixels of EveryValue can jump and its alpha varies, which suits only lossless
    // storage, so JPEG gets the smooth image with a tolerance.
    Image image = std::string(c.extension) == ".jpg" ? Gradient(c.depth) : EveryValue(c.depth);
    StillWriteOptions options;
    options.noAlpha = c.noAlpha;
    if (c.noAlpha) {
        // Opaque, so that compositing over black leaves the colour as it is.
        for (size_t i = 3; i < image.rgba.size(); i += 4) {
            image.rgba[i] = uint16_t(MaxChannel(c.depth));
        }
    }
    const auto path = dir / (std::string("frame") + c.extension);
    Write(path, image, options);
    // The header is read on its own as well, because ReadStill decodes at the depth the header
    // states: checking both shows that the header and the decoded frame agree.
    const StillHeader header = ReadStillHeader(path);
    const auto frame = ReadStill(path);
    EXPECT_EQ(header.depth, c.readDepth);
    EXPECT_EQ(frame.image.depth, c.readDepth);
    EXPECT_EQ(frame.image.width, image.width);
    EXPECT_EQ(frame.image.height, image.height);
    EXPECT_FALSE(frame.clamped);
    EXPECT_EQ(frame.dropped, "");
    // Bringing the file's depth back to the render's puts both images in the same units. An 8-bit
    // render in a 16-bit DPX comes down to 8 here, and a 16-bit render in an 8-bit Targa goes up
    // to 16.
    const Image read = ConvertDepth(frame.image, c.depth);
    if (c.colourTolerance == 0 && c.alphaTolerance == 0) {
        // What a format stores at fewer bits than the render comes back at those bits.
        const int stored = std::min(c.depth, c.readDepth);
        // For Targa16With8Bits the stored depth is min(16, 8) = 8, so the expected image takes the
        // same trip from 16 to 8 and back that the file does. For Dpx8With16Bits it is min(8, 16)
        // = 8, so no loss is allowed for.
        EXPECT_EQ(read, ConvertDepth(ConvertDepth(image, stored), c.depth));
    } else {
        // The written image goes first because its alpha, not the one read back, decides which
        // pixels have their colour compared.
        const auto [colour, alpha] = LargestDifference(image, read);
        EXPECT_LE(colour, c.colourTolerance);
        EXPECT_LE(alpha, c.alphaTolerance);
    }
}

// The names become test names, so they must be unique and hold only letters, digits and
// underscores. Exr16 allows alpha 8 steps: halves from 0.5 to 1 lie 1/2048 apart, 16 steps of
// 32768, and rounding moves a value by half of that at most. Jpeg16NoAlpha allows the 6 steps of
// the 8-bit row, each widened to 32768 / 255, about 129.
const RoundTrip kRoundTrips[] = {
    {"Png8", ".png", 8, false, 8, 0, 0},
    {"Png16", ".png", 16, false, 16, 0, 0},
    {"Png8NoAlpha", ".png", 8, true, 8, 0, 0},
    {"Tiff8", ".tif", 8, false, 8, 0, 0},
    {"Tiff16", ".tiff", 16, false, 16, 0, 0},
    {"Tiff16NoAlpha", ".tif", 16, true, 16, 0, 0},
    {"Dpx8With16Bits", ".dpx", 8, false, 16, 0, 0},
    {"Dpx8NoAlphaWith10Bits", ".dpx", 8, true, 16, 0, 0},
    {"Dpx16", ".dpx", 16, false, 16, 0, 0},
    {"Targa8", ".tga", 8, false, 8, 0, 0},
    {"Targa16With8Bits", ".tga", 16, false, 8, 0, 0},
    // Half holds 11 significant bits; colour comes back through alpha's division.
    {"Exr8", ".exr", 8, false, 16, 1, 0},
    {"Exr16", ".exr", 16, false, 16, 96, 8},
    {"Jpeg8NoAlpha", ".jpg", 8, true, 8, 6, 0},
    {"Jpeg16NoAlpha", ".jpg", 16, true, 8, 6 * 129, 0},
};

INSTANTIATE_TEST_SUITE_P(Formats, StillRoundTrip, ::testing::ValuesIn(kRoundTrips),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StillSamples, IntegerFilesMapOntoTheHostRangeAsSixteenBitPngDoes) {
    // The counter is wider than 16 bits because a uint16_t would wrap to 0 after 65535 and the
    // loop would never end. The next loop stops at 32768, the top of the host range.
    for (uint32_t v = 0; v <= 65535; ++v) EXPECT_EQ(FileToHost(v, 65535), FileToHost16(v));
    for (uint32_t v = 0; v <= 32768; ++v) EXPECT_EQ(HostToFile(v, 65535), HostToFile16(v));
    // Every 10- and 12-bit value survives the library's scaling to 16 bits and back.
    for (int bits : {10, 12}) {
        // The maxima are 1023 and 4095. Both ranges are smaller than the host's 32769 values, so
        // each file value can have a host value of its own and return exactly; 65536 values could
        // not.
        const uint32_t max = MaxOfBits(bits);
        for (uint32_t v = 0; v <= max; ++v) {
            EXPECT_EQ(Unscale16(Scale16(v, max), max), v);
            EXPECT_EQ(HostToFile(FileToHost(v, max), max), v);
        }
    }
    // NaN compares false with everything, so a clamp written with plain comparisons could let it
    // through to the integer conversion. It must come out as 0, like a negative, while values
    // above one stop at the maximum.
    EXPECT_EQ(UnitToHost(std::nanf(""), 32768), 0);
    EXPECT_EQ(UnitToHost(-0.5f, 32768), 0);
    EXPECT_EQ(UnitToHost(7.0f, 255), 255);
    EXPECT_EQ(UnitToHost(0.5f, 32768), 16384);
}

// OpenEXR's halves are converted by the tool rather than by the library: the scalar forms give
// the library's own values, and the vector forms the scalar forms' bits.
std::vector<float> LibraryFloats(const std::vector<uint16_t>& halves) {
    std::vector<float> floats(halves.size());
    // EXPECT is used because ASSERT returns without a value and so compiles only in functions
    // returning void. After a failure the zeroed floats are still returned and compared.
    EXPECT_TRUE(OIIO::convert_pixel_values(OIIO::TypeDesc::HALF, halves.data(),
                                           OIIO::TypeDesc::FLOAT, floats.data(),
                                           int(halves.size())));
    return floats;
}

// The reverse of LibraryFloats, and the reference for writing: the library's rounding to the
// nearest half is what the scalar form has to match. The sample count is passed as an int, and the
// largest caller sends about 26 million.
std::vector<uint16_t> LibraryHalves(const std::vector<float>& floats) {
    std::vector<uint16_t> halves(floats.size());
    EXPECT_TRUE(OIIO::convert_pixel_values(OIIO::TypeDesc::FLOAT, floats.data(),
                                           OIIO::TypeDesc::HALF, halves.data(),
                                           int(floats.size())));
    return halves;
}

// Every half in each colour channel, beside alphas of every kind: zero, negative, subnormal,
// tiny, ordinary, one, above one, infinite and NaN.
std::vector<uint16_t> EveryHalfPixel() {
    const uint16_t alphas[] = {0x0000, 0x8000, 0x0001, 0x03ff, 0x0400, 0x1400,
                               0x2e66, 0x3800, 0x3bff, 0x3c00, 0x3c01, 0x4500,
                               0x7c00, 0xfc00, 0x7e00, 0xbc00, 0x3555, 0x0a3d};
    std::vector<uint16_t> samples;
    for (uint16_t alpha : alphas) {
        // The counter is 32 bits wide so that it can pass 0xffff and end the loop. With 18 alphas
        // this makes 18 * 65536 = 1179648 pixels.
        for (uint32_t v = 0; v <= 0xffff; ++v) {
            const uint16_t h = uint16_t(v);
            // Each colour channel meets all 65536 bit patterns in a different order. Multiplying
            // by 7 and keeping 16 bits still hits every pattern once because 7 is odd: for v =
            // 0x4000 green is 0xbfff and blue is 0x1c000 cut to 0xc000.
            samples.insert(samples.end(), {h, uint16_t(0xffff - v), uint16_t(v * 7), alpha});
        }
    }
    // This makes the pixel count odd, so a vector form that takes pixels in pairs must also finish
    // a lone last one correctly.
    samples.insert(samples.end(), {0x3c00, 0x3800, 0x0000, 0x3c00});  // an odd pixel over
    return samples;
}

TEST(HalfRows, HalvesBecomeTheFloatsTheLibraryMakes) {
    std::vector<uint16_t> halves(65536);
    // Each element equals its index, so the index can stand for the half's bit pattern in the loop
    // below.
    std::iota(halves.begin(), halves.end(), uint16_t{0});
    const std::vector<float> floats = LibraryFloats(halves);
    for (uint32_t h = 0; h <= 0xffff; ++h) {
        const float ours = HalfToFloat(uint16_t(h));
        // A NaN never equals another, and its payload bits may differ between conversions, so any
        // NaN is accepted for a NaN.
        if (std::isnan(floats[h])) {
            EXPECT_TRUE(std::isnan(ours)) << h;
        } else {
            // Comparing bits rather than floats tells negative zero from zero: the half 0x8000 has
            // to become -0.0f, which would compare equal to 0.0f.
            EXPECT_EQ(std::bit_cast<uint32_t>(ours), std::bit_cast<uint32_t>(floats[h])) << h;
        }
    }
}

TEST(HalfRows, ReadingByVectorGivesTheScalarBits) {
    const std::vector<uint16_t> samples = EveryHalfPixel();
    const size_t pixels = samples.size() / 4;
    for (bool associated : {false, true}) {
        for (int hostMax : {255, 32768}) {
            std::vector<uint16_t> scalar(samples.size()), vector(samples.size());
            const bool scalarClamped =
                HalfRgbaToHostScalar(samples.data(), pixels, associated, hostMax, scalar.data());
            const bool vectorClamped =
                HalfRgbaToHost(samples.data(), pixels, associated, hostMax, vector.data());
            EXPECT_EQ(vector, scalar) << associated << " " << hostMax;
            // The samples include negative, infinite and NaN values, so the flag has to be set.
            // Without this line, two forms that both never reported clamping would still agree.
            EXPECT_TRUE(scalarClamped);
            EXPECT_EQ(vectorClamped, scalarClamped);
            // Within 0..1 nothing is clamped, whichever pixel of a pair is outside.
            for (size_t at : {size_t{0}, size_t{1}}) {
                // Two pixels whose colours stay below their own alpha, so that dividing by alpha
                // keeps them within 0..1 in the associated case too. The vector is rebuilt on each
                // pass, so the change made for one pixel is gone before the other is tried.
                std::vector<uint16_t> inside = {0x3800, 0x3400, 0x0000, 0x3c00,
                                                0x3000, 0x2000, 0x1000, 0x3a00};
                uint16_t out[8];
                EXPECT_FALSE(HalfRgbaToHost(inside.data(), 2, associated, hostMax, out));
                // Index 1 or 5, the green of the first or second pixel. One value out of eight
                // must be enough to raise the flag from either half of a pair.
                inside[at * 4 + 1] = 0x3c01;  // just above one
                EXPECT_TRUE(HalfRgbaToHost(inside.data(), 2, associated, hostMax, out));
            }
        }
    }
    // This stands last so that the comparisons above run on every machine; a mismatch among them
    // still fails the test, and the skip only reports that the vector code was not covered.
    if (!CpuConvertsHalves()) GTEST_SKIP() << "no AVX2 and F16C here: only the scalar form ran";
}

TEST(HalfRows, WritingGivesTheLibrarysHalvesAndTheVectorTheScalarBits) {
    // Every host value as colour and as alpha, each beside every 331st value of the other.
    for (const int depth : {8, 16}) {
        const int max = MaxChannel(depth);
        std::vector<uint16_t> rgba;
        for (int v = 0; v <= max; ++v) {
            // All pairs at depth 16 would be over a billion pixels. Steps of 331 give 99 values, 0
            // to 32438, beside each of the 32769 values of v; at depth 8 all 256 by 256 pairs are
            // used.
            for (int a = 0; a <= max; a += depth == 8 ? 1 : 331) {
                // The two pixels swap the parts of v and a, so every host value appears once as
                // alpha under a sparse set of colours and once as colour over a sparse set of
                // alphas.
                rgba.insert(rgba.end(), {uint16_t(v), uint16_t(max - v), uint16_t(a), uint16_t(a)});
                rgba.insert(rgba.end(), {uint16_t(a), uint16_t(v / 3), uint16_t(v), uint16_t(v)});
            }
        }
        // The loop adds pixels two at a time, so without this one the count would be even and a
        // leftover pixel would go untested.
        rgba.insert(rgba.end(), {uint16_t(max), 1, 0, uint16_t(max / 3)});  // an odd pixel over
        const size_t pixels = rgba.size() / 4;
        for (bool premultiply : {false, true}) {
            std::vector<float> floats(rgba.size());
            for (size_t i = 0; i < rgba.size(); ++i) {
                const float value = float(rgba[i]) / float(max);
                // For a colour sample, i | 3 is the index of its own pixel's alpha: 4, 5 and 6 all
                // give 7. Alpha itself is never multiplied. Each factor is divided by the maximum
                // before the product, and since the halves are compared bit for bit, another order
                // of operations could round differently.
                floats[i] =
                    premultiply && i % 4 < 3 ? value * (float(rgba[i | 3]) / float(max)) : value;
            }
            const std::vector<uint16_t> library = LibraryHalves(floats);
            std::vector<uint16_t> scalar(rgba.size()), vector(rgba.size());
            HostRgbaToHalfScalar(rgba.data(), pixels, premultiply, float(max), scalar.data());
            HostRgbaToHalf(rgba.data(), pixels, premultiply, float(max), vector.data());
            // The scalar form is held to the library and the vector form to the scalar, so a
            // failure shows which step went wrong.
            EXPECT_EQ(scalar, library) << depth << " " << premultiply;
            EXPECT_EQ(vector, scalar) << depth << " " << premultiply;
        }
    }
}

// A file as other software writes it, through OpenImageIO directly.
struct ForeignFile {
    const char* name;
    const char* file;
    // The names in file order. Their number is the channel count, and the samples must hold a
    // whole number of pixels of that many channels.
    std::vector<std::string> channels;
    OIIO::TypeDesc type;
    std::vector<float> samples;  // one row, as floats of 0..1, converted by the library
    // Runs on the finished layout just before the file is opened, to add attributes; null when the
    // row needs none.
    std::function<void(OIIO::ImageSpec&)> describe;
    // From here on the fields are what the reader should return. The rgba holds four values per
    // pixel, however many channels the file has.
    int depth;
    std::vector<uint16_t> rgba;
    bool clamped = false;
    std::string dropped = "";
};

void PrintTo(const ForeignFile& c, std::ostream* os) {
    *os << c.name;
}

void WriteForeign(const std::filesystem::path& path, const ForeignFile& c) {
    const int channels = int(c.channels.size());
    // The image is one row high and as wide as the samples allow: 8 samples in 4 channels make 2
    // pixels.
    OIIO::ImageSpec layout(int(c.samples.size()) / channels, 1, channels, c.type);
    layout.channelnames = c.channels;
    // Alpha is marked only by a channel named "A", in place of whatever the constructor assumed
    // from the channel count.
    layout.alpha_channel = -1;
    for (int i = 0; i < channels; ++i) {
        if (c.channels[i] == "A") layout.alpha_channel = i;
    }
    // The description has to come before open, which takes the layout as it then stands.
    if (c.describe) c.describe(layout);
    auto out = OIIO::ImageOutput::create(path.string());
    // A failed ASSERT leaves only this helper, so the calling test continues and goes on to read
    // the file. The null check comes first because create returns null when no writer suits the
    // name.
    ASSERT_TRUE(out && out->open(path.string(), layout)) << OIIO::geterror();
    ASSERT_TRUE(out->write_image(OIIO::TypeDesc::FLOAT, c.samples.data())) << out->geterror();
    // A writer may hold data back until it is closed, so its result is checked like the writes.
    ASSERT_TRUE(out->close());
}

class StillForeignFile : public ::testing::TestWithParam<ForeignFile> {};

TEST_P(StillForeignFile, ReadsAsStraightRgbaInTheHostRange) {
    ScratchDir dir;
    const auto path = dir / GetParam().file;
    WriteForeign(path, GetParam());
    const auto frame = ReadStill(path);
    EXPECT_EQ(frame.image.depth, GetParam().depth);
    EXPECT_EQ(frame.image.rgba, GetParam().rgba);
    EXPECT_EQ(frame.clamped, GetParam().clamped);
    EXPECT_EQ(frame.dropped, GetParam().dropped);
}

const std::vector<std::string> kRgba = {"R", "G", "B", "A"};
void Unassociated(OIIO::ImageSpec& layout) {
    // Without this attribute the library takes colour as already multiplied by alpha. The 8-bit
    // TIFF row shows the effect: 0.2, 0.1 and 0.4 are stored as 51, 26 and 102, and dividing out
    // alpha gives 51 * 255 / 102 = 127.5, read as 128, and 26 * 255 / 102 = 65. The Targa row has
    // the same samples with the attribute and keeps 51 and 26.
    layout.attribute("oiio:UnassociatedAlpha", 1);
}

// In the first row 0.25 / 0.5 = 0.5 becomes 16384 and 0.125 / 0.5 = 0.25 becomes 8192, while the
// pixel with zero alpha must give zeros rather than a division by zero. Files without alpha read
// as opaque, and a single grey channel is repeated into all three colours.
const ForeignFile kForeignFiles[] = {
    {"ExrAssociatedAlphaIsDividedOut",
     "a.exr",
     kRgba,
     OIIO::TypeDesc::HALF,
     {0.25f, 0.125f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f},
     nullptr,
     16,
     {16384, 8192, 0, 16384, 0, 0, 0, 0}},
    {"ExrOutOfRangeIsClamped",
     "b.exr",
     {"R", "G", "B"},
     OIIO::TypeDesc::FLOAT,
     {4.0f, -1.0f, std::nanf(""), 0.5f, 0.5f, 0.5f},
     nullptr,
     16,
     {32768, 0, 0, 32768, 16384, 16384, 16384, 32768},
     true},
    {"ExrExtraChannelsAreDropped",
     "c.exr",
     {"R", "G", "B", "A", "Z"},
     OIIO::TypeDesc::HALF,
     {1.0f, 0.5f, 0.25f, 1.0f, 9.0f},
     nullptr,
     16,
     {32768, 16384, 8192, 32768},
     false,
     "channels Z"},
    {"TiffAssociatedAlphaIsDividedOut",
     "a.tif",
     kRgba,
     OIIO::TypeDesc::UINT8,
     {0.2f, 0.1f, 0.0f, 0.4f},
     nullptr,
     8,
     {128, 65, 0, 102}},
    {"TiffStraightAlphaIsKept",
     "b.tif",
     kRgba,
     OIIO::TypeDesc::UINT16,
     {0.2f, 0.1f, 0.0f, 0.4f},
     Unassociated,
     16,
     {FileToHost16(13107), FileToHost16(6554), 0, FileToHost16(26214)}},
    {"TiffGreyReadsOpaque",
     "c.tif",
     {"Y"},
     OIIO::TypeDesc::UINT16,
     {1.0f, 0.0f},
     nullptr,
     16,
     {32768, 32768, 32768, 32768, 0, 0, 0, 32768}},
    {"TiffFloatReadsAtSixteenBits",
     "d.tif",
     kRgba,
     OIIO::TypeDesc::FLOAT,
     {0.5f, 0.25f, 0.0f, 1.0f},
     Unassociated,
     16,
     {16384, 8192, 0, 32768}},
    {"Dpx12BitMapsOntoTheHostRange",
     "a.dpx",
     {"R", "G", "B"},
     OIIO::TypeDesc::UINT16,
     {1.0f, 2048.0f / 4095.0f, 1.0f / 4095.0f},
     [](OIIO::ImageSpec& layout) { layout.attribute("oiio:BitsPerSample", 12); },
     16,
     {32768, FileToHost(2048, 4095), FileToHost(1, 4095), 32768}},
    {"TargaStraightAlphaIsKept",
     "a.tga",
     kRgba,
     OIIO::TypeDesc::UINT8,
     {0.2f, 0.1f, 0.0f, 0.4f},
     Unassociated,
     8,
     {51, 26, 0, 102}},
};

INSTANTIATE_TEST_SUITE_P(Files, StillForeignFile, ::testing::ValuesIn(kForeignFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// A plain TEST: the table above runs as the suite Files/StillForeignFile, so this one takes no
// parameter and writes a layout that WriteForeign cannot express.
TEST(StillForeignFile, ExrDataWindowIsPlacedInTheDisplayWindow) {
    ScratchDir dir;
    const auto path = dir / "window.exr";
    OIIO::ImageSpec layout(1, 1, 4, OIIO::TypeDesc::HALF);
    // The stored data is a single pixel at column 2, row 1 of a 3 by 2 picture, which is the
    // bottom right corner. The size reported must be the picture's, not the 1 by 1 of the data.
    layout.x = 2;
    layout.y = 1;
    layout.full_width = 3;
    layout.full_height = 2;
    const float pixel[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    auto out = OIIO::ImageOutput::create(path.string());
    ASSERT_TRUE(out->open(path.string(), layout) && out->write_image(OIIO::TypeDesc::FLOAT, pixel));
    out->close();
    const StillHeader header = ReadStillHeader(path);
    EXPECT_EQ(header.width, 3);
    EXPECT_EQ(header.height, 2);
    Image expected(3, 2, 16);
    // Only the corner is filled in; the rest must read as a new Image holds it.
    for (int c = 0; c < 4; ++c) expected.Pixel(2, 1)[c] = 32768;
    EXPECT_EQ(ReadStill(path).image, expected);
}

TEST(StillForeignFile, LaterSubimagesAreDroppedAndSaidSo) {
    ScratchDir dir;
    const auto path = dir / "pages.tif";
    OIIO::ImageSpec specs[2] = {OIIO::ImageSpec(1, 1, 3, OIIO::TypeDesc::UINT8),
                                OIIO::ImageSpec(2, 2, 3, OIIO::TypeDesc::UINT8)};
    auto out = OIIO::ImageOutput::create(path.string());
    // Twelve bytes are enough for the 2 by 2 page of three channels. The 1 by 1 page uses only the
    // first three, and the others are zero.
    const uint8_t pixels[12] = {10, 20, 30};
    // All the pages are declared at the first open; each later one then needs another open with
    // AppendSubimage before its pixels are written.
    ASSERT_TRUE(out->open(path.string(), 2, specs));
    ASSERT_TRUE(out->write_image(OIIO::TypeDesc::UINT8, pixels));
    ASSERT_TRUE(out->open(path.string(), specs[1], OIIO::ImageOutput::AppendSubimage));
    ASSERT_TRUE(out->write_image(OIIO::TypeDesc::UINT8, pixels));
    out->close();
    const auto frame = ReadStill(path);
    EXPECT_EQ(frame.image.rgba, (std::vector<uint16_t>{10, 20, 30, 255}));
    EXPECT_EQ(frame.dropped, "1 more subimage");
}

TEST(StillMetadataTest, PixelAspectAndResolutionAreKept) {
    ScratchDir dir;
    StillWriteOptions options;
    // The three numbers agree with each other: 600 down over 300 across makes each pixel twice as
    // wide as it is high.
    options.metadata.pixelAspect = 2.0f;
    options.metadata.xResolution = 300.0f;
    options.metadata.yResolution = 600.0f;
    options.metadata.resolutionUnit = "in";
    const Image image = RandomImage(4, 2, 8, 3);
    for (const char* name : {"m.tif", "m.exr"}) {
        Write(dir / name, image, options);
        // The whole struct is compared, floats exactly, so the values must survive both formats
        // without rounding.
        EXPECT_EQ(ReadStillMetadata(dir / name), options.metadata) << name;
    }
    // These keep the aspect alone.
    for (const char* name : {"m.dpx", "m.tga"}) {
        Write(dir / name, image, options);
        EXPECT_EQ(ReadStillMetadata(dir / name).pixelAspect, 2.0f) << name;
    }
}

// Builds the nine data bytes of a pHYs chunk: two 32-bit numbers, most significant byte first,
// then 1 if they are per metre. For example 2835 becomes 0, 0, 11, 19.
std::vector<uint8_t> PhysBytes(const PngPhys& phys) {
    std::vector<uint8_t> bytes;
    for (uint32_t value : {phys.across, phys.down}) {
        // The shift must be signed, since the loop ends when it falls to -8.
        for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(uint8_t(value >> shift));
    }
    bytes.push_back(phys.perMetre ? 1 : 0);
    return bytes;
}

// Argument-dependent lookup does not reach into this unnamed namespace, so EXPECT_EQ would not
// find this operator; the tests dereference the optionals and compare inside EXPECT_TRUE.
bool operator==(const PngPhys& a, const PngPhys& b) {
    return a.across == b.across && a.down == b.down && a.perMetre == b.perMetre;
}

TEST(PngPhysTest, MetadataBecomesThePhysItStates) {
    auto metadata = [](std::optional<float> aspect, std::optional<float> x, std::optional<float> y,
                       std::string unit) {
        return StillMetadata{aspect, x, y, std::move(unit)};
    };
    const float nan = std::nanf("");
    // A wide pixel means fewer pixels across, so aspect 2 gives 1 across to 2 down. Resolutions
    // become whole pixels per metre: 72 / 0.0254 = 2834.6 rounds to 2835, and 300 per centimetre
    // is 30000. With both an aspect and a resolution the resolution is written, and a lone x
    // serves both directions.
    const struct {
        StillMetadata metadata;
        std::optional<PngPhys> phys;
    } cases[] = {
        {{}, std::nullopt},
        {metadata(1.0f, {}, {}, ""), std::nullopt},  // square pixels say nothing
        {metadata(2.0f, {}, {}, ""), PngPhys{1, 2, false}},
        {metadata(10.0f / 11, {}, {}, ""), PngPhys{11, 10, false}},
        {metadata(nan, {}, {}, ""), std::nullopt},
        {metadata(-2.0f, {}, {}, ""), std::nullopt},
        {metadata({}, 72.0f, 72.0f, "in"), PngPhys{2835, 2835, true}},
        {metadata({}, 300.0f, 600.0f, "cm"), PngPhys{30000, 60000, true}},
        {metadata(2.0f, 300.0f, 600.0f, "in"), PngPhys{11811, 23622, true}},
        {metadata({}, 300.0f, {}, "in"), PngPhys{11811, 11811, true}},
        // No unit: only the ratio holds; too large for a pHYs: only the ratio again.
        {metadata({}, 2.0f, 1.0f, "none"), PngPhys{2, 1, false}},
        {metadata({}, 1e30f, 2e30f, "in"), PngPhys{1, 2, false}},
        {metadata({}, nan, nan, "in"), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto phys = PhysFor(c.metadata);
        EXPECT_EQ(phys.has_value(), c.phys.has_value()) << c.metadata.resolutionUnit;
        // Presence is compared above, so a missing result has already failed; this only prevents
        // dereferencing an empty optional.
        if (phys && c.phys) {
            EXPECT_TRUE(*phys == *c.phys)
                << phys->across << ":" << phys->down << " " << phys->perMetre;
        }
    }
}

TEST(PngPhysTest, EveryPhysReadBackIsWrittenAgainAsItWas) {
    for (uint32_t perMetre = 1; perMetre <= 400000; ++perMetre) {
        // The two numbers differ so that swapped axes, or one used for both, would show. Each
        // passes through the floats of StillMetadata and must round back to the same integer.
        const PngPhys phys{perMetre, perMetre + 7, true};
        const auto again = PhysFor(MetadataFor(phys));
        // ASSERT stops at the first mismatch, where EXPECT could print hundreds of thousands.
        ASSERT_TRUE(again && *again == phys) << perMetre;
    }
    // A ratio comes back in its lowest terms.
    for (uint32_t across = 1; across <= 60; ++across) {
        for (uint32_t down = 1; down <= 60; ++down) {
            // For 40 across and 60 down the divisor is 20, so 2:3 is expected. Equal numbers mean
            // square pixels, for which PhysFor returns nothing.
            const uint32_t common = std::gcd(across, down);
            const auto again = PhysFor(MetadataFor({across, down, false}));
            if (across == down) {
                EXPECT_FALSE(again);
                continue;
            }
            ASSERT_TRUE(again);
            EXPECT_TRUE(*again == (PngPhys{across / common, down / common, false}))
                << across << ":" << down;
        }
    }
}

TEST(StillMetadataTest, PngKeepsThemAsPhysInEveryWayItIsWritten) {
    ScratchDir dir;
    const Image image = RandomImage(4, 2, 16, 5);
    StillWriteOptions options;
    options.metadata = {2.0f, 72.0f, 144.0f, "in"};
    // 72 and 144 per inch are 2834.6 and 5669.3 per metre, rounded to whole numbers.
    const std::vector<uint8_t> expected = PhysBytes({2835, 5669, true});
    for (const char* compression : {"fast", "balanced", "small"}) {
        for (bool noAlpha : {false, true}) {
            options.compression = compression;
            options.noAlpha = noAlpha;
            Write(dir / "m.png", image, options);
            // The comparison is with a list of one, so a second pHYs chunk fails as well as a
            // wrong one.
            EXPECT_EQ(testing::PngChunks(dir / "m.png", "pHYs"),
                      std::vector<std::vector<uint8_t>>{expected})
                << compression << noAlpha;
        }
    }
    const StillMetadata read = ReadStillMetadata(dir / "m.png");
    EXPECT_EQ(read.resolutionUnit, "in");
    // Whole pixels per metre do not give the inches back exactly: 2835 * 0.0254 = 72.009 and 5669
    // * 0.0254 = 143.993, hence the tolerances.
    EXPECT_NEAR(*read.xResolution, 72.0f, 0.01f);
    EXPECT_NEAR(*read.yResolution, 144.0f, 0.01f);
    EXPECT_NEAR(*read.pixelAspect, 2.0f, 0.001f);
    // Without any, no pHYs.
    options.metadata = {};
    // The loop above leaves noAlpha set, so these files are written without alpha too.
    for (const char* compression : {"fast", "balanced"}) {
        options.compression = compression;
        Write(dir / "m.png", image, options);
        EXPECT_TRUE(testing::PngChunks(dir / "m.png", "pHYs").empty()) << compression;
        EXPECT_EQ(ReadStillMetadata(dir / "m.png"), StillMetadata{});
    }
}

TEST(StillWrite, JpegRefusesTransparencyUnlessToldToDropIt) {
    ScratchDir dir;
    Image image = Gradient(8);
    Write(dir / "opaque.jpg", image);
    // One step below opaque in one pixel is the least transparency there can be, and it must be
    // enough to refuse the write.
    image.Pixel(3, 3)[3] = 254;
    EXPECT_THROW(Write(dir / "clear.jpg", image), CliError);
    // A refused write must leave nothing under the target name.
    EXPECT_FALSE(std::filesystem::exists(dir / "clear.jpg"));
    StillWriteOptions options;
    options.noAlpha = true;
    Write(dir / "clear.jpg", image, options);
    EXPECT_EQ(ReadStill(dir / "clear.jpg").image.Pixel(3, 3)[3], 255);
}

TEST(StillWrite, NoAlphaCompositesOverBlack) {
    ScratchDir dir;
    Image image(1, 1, 8);
    // Alpha 128 of 255 scales colour by about 0.502: 200 gives 100.4, 100 gives 50.2 and 50 gives
    // 25.1, which round to the values expected below.
    image.rgba = {200, 100, 50, 128};
    StillWriteOptions options;
    options.noAlpha = true;
    for (const char* name : {"flat.png", "flat.tif"}) {
        Write(dir / name, image, options);
        EXPECT_EQ(ReadStill(dir / name).image.rgba, (std::vector<uint16_t>{100, 50, 25, 255}))
            << name;
    }
    auto in = OIIO::ImageInput::open((dir / "flat.tif").string());
    // ReadStill returns an alpha of 255 whether or not the file stores one, so the channel count
    // is taken from the file itself.
    EXPECT_EQ(in->spec().nchannels, 3);
}

TEST(StillWrite, CompressionNamesAreTheFormatsOwn) {
    struct Case {
        const char* extension;
        const char* compression;
        bool known;
    };
    // The same name may be known to one format and not another, as lzw is to TIFF but not to
    // OpenEXR. A level after a colon is accepted only where the compression takes one: zip:9
    // passes for TIFF and rle:3 fails for Targa.
    const Case cases[] = {
        {".tif", "lzw", true},    {".tif", "zip:9", true},   {".tif", "piz", false},
        {".exr", "piz", true},    {".exr", "dwaa:45", true}, {".exr", "lzw", false},
        {".dpx", "none", true},   {".dpx", "rle", false},    {".tga", "rle", true},
        {".tga", "rle:3", false}, {".jpg", "jpeg:90", true}, {".png", "small", true},
        {".png", "zip:9", false}, {".png", "", false},
    };
    for (const Case& c : cases) {
        if (c.known) {
            EXPECT_NO_THROW(CheckCompression(Format(c.extension), c.compression));
        } else {
            EXPECT_THROW(CheckCompression(Format(c.extension), c.compression), UsageError)
                << c.extension << " " << c.compression;
        }
    }
    // A compression that is taken lands in the file.
    ScratchDir dir;
    StillWriteOptions options;
    options.compression = "piz";
    Write(dir / "c.exr", RandomImage(8, 8, 16, 4), options);
    auto in = OIIO::ImageInput::open((dir / "c.exr").string());
    // Checking the name proves only that it is accepted; reading the attribute through the library
    // shows that it reached the writer.
    EXPECT_EQ(in->spec().get_string_attribute("compression"), "piz");
}

// Each bad file and the words its error must contain after the file's name.
struct BadStill {
    const char* name;
    const char* file;
    // Puts whatever the case needs at the path: damaged bytes, a directory, or nothing at all.
    std::function<void(const std::filesystem::path&)> make;
    const char* problem;
};

void PrintTo(const BadStill& c, std::ostream* os) {
    *os << c.name;
}

class StillBadFile : public ::testing::TestWithParam<BadStill> {};

void Truncate(const std::filesystem::path& path, const char* extension) {
    // The whole file is written beside the target with the same extension, then two thirds of its
    // bytes are copied, so the beginning with the header is intact and the data stops early.
    const auto good = path.parent_path() / (std::string("good") + extension);
    Write(good, RandomImage(64, 64, 16, 9));
    auto bytes = testing::ReadBytes(good);
    bytes.resize(bytes.size() * 2 / 3);
    testing::WriteBytes(path, bytes);
}

// A good file of the extension with `bytes` written over it at `at`, or after `marker`.
void Patch(const std::filesystem::path& path, const std::string& marker, size_t at,
           const std::vector<uint8_t>& bytes) {
    Write(path, RandomImage(8, 8, 16, 5));
    auto file = testing::ReadBytes(path);
    if (!marker.empty()) {
        // Moves the offset to count from just past the marker. If the marker is absent, search
        // returns the end, the offset lands beyond the file, and the ASSERT below stops the test
        // before anything is written out of bounds.
        at += std::search(file.begin(), file.end(), marker.begin(), marker.end()) - file.begin() +
              marker.size();
    }
    ASSERT_LE(at + bytes.size(), file.size());
    std::copy(bytes.begin(), bytes.end(), file.begin() + at);
    testing::WriteBytes(path, file);
}

TEST_P(StillBadFile, IsRefusedWithItsName) {
    ScratchDir dir;
    const auto path = dir / GetParam().file;
    GetParam().make(path);
    for (const auto& read : std::vector<std::function<void()>>{[&] { ReadStill(path); }}) {
        try {
            read();
            ADD_FAILURE() << "no error for " << path;
        } catch (const CliError& error) {
            const std::string message = error.what();
            // Searching backwards from position 0 can match only at the start, so this checks that
            // the message begins with the path and a colon. An exception of any other type is not
            // caught and fails the test.
            EXPECT_EQ(message.rfind(path.string() + ": ", 0), 0u) << message;
            EXPECT_NE(message.find(GetParam().problem), std::string::npos) << message;
        }
    }
}

const BadStill kBadStills[] = {
    {"Missing", "absent.exr", [](auto&) {}, "no such file"},
    {"Directory", "dir.tif", [](auto& path) { std::filesystem::create_directory(path); },
     "is a directory"},
    {"Empty", "empty.exr", [](auto& path) { testing::WriteBytes(path, {}); },
     "cannot be read as an image"},
    {"Text", "text.tif",
     [](auto& path) {
         testing::WriteBytes(path, {'h', 'e', 'l', 'l', 'o', '\n'});
     },
     "cannot be read as an image"},
    {"TruncatedTiff", "cut.tif", [](auto& path) { Truncate(path, ".tif"); }, ""},
    {"TruncatedExr", "cut.exr", [](auto& path) { Truncate(path, ".exr"); }, ""},
    {"TruncatedDpx", "cut.dpx", [](auto& path) { Truncate(path, ".dpx"); }, ""},
    // Sizes the libraries would allocate before finding the file too short for them.
    {"DpxUserDataBeyondTheEnd", "user.dpx",
     [](auto& path) {
         // The four bytes at offset 32 are the length of the user data in a DPX header. In either
         // byte order they state 2 GB or more for an 8 by 8 picture.
         Patch(path, "", 32, {0xff, 0xff, 0xff, 0x7f});
     },
     "sizes beyond the end of the file"},
    {"ExrAttributeBeyondTheEnd", "long.exr",
     [](auto& path) {
         // In an OpenEXR header an attribute's type name ends with a zero byte and its 32-bit
         // little-endian size follows, so offset 0 after the marker overwrites the size of the
         // channel list.
         Patch(path, std::string("chlist") + '\0', 0, {0xff, 0xff, 0xff, 0x7f});
     },
     "sizes beyond the end of the file"},
    {"ExrHugeDataWindow", "wide.exr",
     [](auto& path) {
         // The marker contains zero bytes, so its length of 17 is given; otherwise the string
         // would end after "dataWindow". The offset skips the 4-byte size and the 8 bytes of the
         // minimum corner to reach the largest x. That becomes 0x40000000 = 1073741824, and the
         // width counts both ends, giving 1073741825.
         Patch(path, std::string("dataWindow\0box2i\0", 17), 4 + 8, {0, 0, 0, 0x40});
     },
     "its data window is 1073741825x8"},
    {"TenBitRgbaDpxOfAWidthReadWrongly", "ten.dpx",
     [](auto& path) {
         OIIO::ImageSpec layout(4, 1, 4, OIIO::TypeDesc::UINT16);
         layout.attribute("oiio:BitsPerSample", 10);
         // Four pixels of four channels make 16 samples. This file comes whole from the library's
         // writer, so its layout is refused, not damage to its bytes.
         const std::vector<uint16_t> pixels(16, 1000);
         auto out = OIIO::ImageOutput::create(path.string());
         out->open(path.string(), layout);
         out->write_image(OIIO::TypeDesc::UINT16, pixels.data());
         out->close();
     },
     "convert it to 16 bits"},
};

INSTANTIATE_TEST_SUITE_P(Files, StillBadFile, ::testing::ValuesIn(kBadStills),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace afterglaze::cli
