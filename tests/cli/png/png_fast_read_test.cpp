// The fast PNG reading (cli/png/png_fast_read.h) against libpng's: every file it takes reads as the
// same world at either depth, the project's own frames take it, and every file it must decline
// (bad CRC, short or long data, a bad filter, a chunk after the data, no end) reads, or fails
// with the same message, as through libpng alone.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <optional>
#include <random>
#include <set>

#include "cli/cli_error.h"
#include "cli/frames/atomic_write.h"
#include "cli/frames/host_frame.h"
#include "cli/png/png_io.h"
#include "tests/cli/support/test_support.h"

namespace afterglaze::cli {
namespace {

using testing::RawPng;
using testing::ScratchDir;

// What one decoder made of a file: the picture, or the message it failed with.
struct Outcome {
    std::optional<Image> image;
    std::string message;
    bool fast = false;
};

Outcome ReadThrough(const std::filesystem::path& path, bool libpngOnly, int worldDepth) {
    PngDecoder decoder;
    decoder.SetLibpngOnly(libpngOnly);
    Outcome outcome;
    try {
        const PngHeader header = decoder.Open(path);
        WorldBuffer world(header.width, header.height, worldDepth);
        decoder.Read(world.world());
        outcome.image = ImageFromWorld(world.world());
    } catch (const CliError& error) {
        outcome.message = error.what();
    }
    outcome.fast = decoder.LastReadWasFast();
    return outcome;
}

// Reads the file both ways at both world depths; expects the same outcome, and returns whether
// the fast reader took it every time.
bool ReadsAsThroughLibpng(const std::filesystem::path& path, const std::string& what) {
    bool fast = true;
    for (int worldDepth : {8, 16}) {
        const Outcome direct = ReadThrough(path, false, worldDepth);
        const Outcome libpng = ReadThrough(path, true, worldDepth);
        EXPECT_FALSE(libpng.fast) << what;
        EXPECT_EQ(direct.message, libpng.message) << what << " into " << worldDepth << " bits";
        EXPECT_EQ(direct.image, libpng.image) << what << " into " << worldDepth << " bits";
        fast = fast && direct.fast;
    }
    return fast;
}

std::vector<uint8_t> RandomBytes(size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(count);
    // Runs of repeats among the noise, so that the compressor finds matches too.
    for (size_t i = 0; i < count; ++i) {
        bytes[i] = i >= 8 && random() % 4 == 0 ? bytes[i - 8] : uint8_t(random());
    }
    return bytes;
}

// PNG files put together byte by byte, with filters chosen here and the anomalies no writer
// makes.
std::vector<uint8_t> Chunk(const char type[4], const std::vector<uint8_t>& data) {
    std::vector<uint8_t> chunk;
    const auto put32 = [&](uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(uint8_t(value >> shift));
    };
    put32(uint32_t(data.size()));
    chunk.insert(chunk.end(), type, type + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    if (!data.empty()) crc = crc32(crc, data.data(), uInt(data.size()));  // null restarts it
    put32(uint32_t(crc));
    return chunk;
}

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& data, int windowBits = 15) {
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, 6, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::vector<uint8_t> out(deflateBound(&stream, uLong(data.size())));
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = uInt(data.size());
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

struct Layout {
    int width = 40;
    int height = 30;
    int depth = 8;
    int colorType = PNG_COLOR_TYPE_RGB_ALPHA;

    size_t Pixel() const { return size_t(colorType == PNG_COLOR_TYPE_RGB ? 3 : 4) * (depth / 8); }
    size_t RowBytes() const { return Pixel() * size_t(width); }
};

// Rows of samples stored with a filter: 0 to 4, or -1 for each in turn from row to row.
std::vector<uint8_t> Filter(const Layout& layout, const std::vector<uint8_t>& samples, int type) {
    const size_t rowBytes = layout.RowBytes(), pixel = layout.Pixel();
    std::vector<uint8_t> out;
    const std::vector<uint8_t> zeros(rowBytes, 0);
    for (int y = 0; y < layout.height; ++y) {
        const uint8_t* row = samples.data() + rowBytes * size_t(y);
        const uint8_t* up = y > 0 ? row - rowBytes : zeros.data();
        const int kind = type >= 0 ? type : y % 5;
        out.push_back(uint8_t(kind));
        for (size_t i = 0; i < rowBytes; ++i) {
            const int a = i >= pixel ? row[i - pixel] : 0, b = up[i],
                      c = i >= pixel ? up[i - pixel] : 0;
            const int p = a + b - c;
            const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            const int paeth = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            const int predictions[] = {0, a, b, (a + b) / 2, paeth};
            out.push_back(uint8_t(row[i] - predictions[kind]));
        }
    }
    return out;
}

struct Assembly {
    Layout layout;
    std::vector<uint8_t> zlib;
    size_t chunkSize = 100;          // IDAT payloads of at most this
    std::vector<uint8_t> afterData;  // chunks between the data and IEND
    bool end = true;                 // an IEND
};

std::vector<uint8_t> Assemble(const Assembly& a) {
    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    const auto append = [&](const std::vector<uint8_t>& bytes) {
        file.insert(file.end(), bytes.begin(), bytes.end());
    };
    const auto w = uint32_t(a.layout.width), h = uint32_t(a.layout.height);
    append(Chunk("IHDR", {uint8_t(w >> 24), uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w),
                          uint8_t(h >> 24), uint8_t(h >> 16), uint8_t(h >> 8), uint8_t(h),
                          uint8_t(a.layout.depth), uint8_t(a.layout.colorType), 0, 0, 0}));
    for (size_t at = 0; at < a.zlib.size(); at += a.chunkSize) {
        const size_t end = std::min(a.zlib.size(), at + a.chunkSize);
        append(Chunk("IDAT", {a.zlib.begin() + long(at), a.zlib.begin() + long(end)}));
    }
    append(a.afterData);
    if (a.end) append(Chunk("IEND", {}));
    return file;
}

// Every filter, alone and row by row in turn, at both depths, with and without alpha, in rows
// of one pixel, a few and a frame's width, one row and several.
TEST(PngFastRead, EveryFilterAndSizeReadsAsThroughLibpng) {
    ScratchDir dir;
    const auto path = dir / "in.png";
    unsigned seed = 1;
    for (int depth : {8, 16}) {
        for (int colorType : {PNG_COLOR_TYPE_RGB_ALPHA, PNG_COLOR_TYPE_RGB}) {
            for (int width : {1, 3, 1920}) {
                for (int height : {1, 2, 7}) {
                    for (int filter : {0, 1, 2, 3, 4, -1}) {
                        Assembly a;
                        a.layout = {width, height, depth, colorType};
                        const auto samples = RandomBytes(a.layout.RowBytes() * height, seed++);
                        a.zlib = Deflate(Filter(a.layout, samples, filter));
                        a.chunkSize = 5000;
                        testing::WriteBytes(path, Assemble(a));
                        const std::string what =
                            std::to_string(depth) + "-bit " +
                            (colorType == PNG_COLOR_TYPE_RGB ? "RGB " : "RGBA ") +
                            std::to_string(width) + "x" + std::to_string(height) + " filter " +
                            std::to_string(filter);
                        EXPECT_TRUE(ReadsAsThroughLibpng(path, what)) << what;
                    }
                }
            }
        }
    }
}

// The frames the tool writes, and the pictures it writes once, are what the fast reader is for.
TEST(PngFastRead, TheProjectsOwnFilesTakeIt) {
    ScratchDir dir;
    const auto path = dir / "frame.png";
    for (auto compression :
         {PngCompression::Fast, PngCompression::Balanced, PngCompression::Small}) {
        for (int depth : {8, 16}) {
            // Large enough for several data chunks from libpng, and rows of every filter.
            Image image(300, 200, depth);
            std::mt19937 random(unsigned(depth) + unsigned(compression));
            for (size_t i = 0; i < image.rgba.size(); ++i) {
                const auto x = uint16_t(i / 4 % 300), y = uint16_t(i / 1200);
                image.rgba[i] = random() % 3 == 0 ? uint16_t(random() % (MaxChannel(depth) + 1))
                                                  : uint16_t((x * 3 + y * (i % 4)) % 256);
            }
            WriteFileAtomically(
                path, [&](std::FILE* file) { WritePng(image, file, "frame", compression); });
            const std::string what =
                std::to_string(depth) + "-bit, compression " + std::to_string(int(compression));
            EXPECT_TRUE(ReadsAsThroughLibpng(path, what)) << what;
            EXPECT_EQ(ReadPng(path), image) << what;
        }
    }
}

// The 40x30 8-bit RGBA picture the anomalies start from, stored without filters.
std::vector<uint8_t> PlainRows(int height = 30) {
    Layout layout;
    layout.height = height;
    return Filter(layout, RandomBytes(layout.RowBytes() * size_t(height), 99), 0);
}

Assembly Plain() {
    Assembly a;
    a.zlib = Deflate(PlainRows());
    return a;
}

struct AnomalyCase {
    const char* name;
    std::vector<uint8_t> (*make)();
    bool readable;  // libpng reads it all the same
    bool fast;      // and the fast reader takes it
};

void PrintTo(const AnomalyCase& c, std::ostream* os) {
    *os << c.name;
}

// Offset of the first IDAT's data in an assembled file: signature and IHDR, then length, type.
constexpr size_t kFirstData = 8 + 25 + 8;

const AnomalyCase kAnomalies[] = {
    {"WellFormed", [] { return Assemble(Plain()); }, true, true},
    {"OneDataChunk",
     [] {
         Assembly a = Plain();
         a.chunkSize = a.zlib.size();
         return Assemble(a);
     },
     true, true},
    {"DataCrcWrong",
     [] {
         auto file = Assemble(Plain());
         file[kFirstData + 100] ^= 0x01;  // the first IDAT's CRC
         return file;
     },
     false, false},
    {"DataChangedUnderItsCrc",
     [] {
         auto file = Assemble(Plain());
         file[kFirstData + 50] ^= 0x10;
         return file;
     },
     false, false},
    {"TruncatedInData",
     [] {
         auto file = Assemble(Plain());
         file.resize(file.size() / 2);
         return file;
     },
     false, false},
    {"TooMuchData",
     [] {
         Assembly a = Plain();
         a.zlib = Deflate(PlainRows(30 + 1));
         return Assemble(a);
     },
     true, false},
    {"TooLittleData",
     [] {
         Assembly a = Plain();
         a.zlib = Deflate(PlainRows(30 - 1));
         return Assemble(a);
     },
     false, false},
    {"BytesAfterTheStream",
     [] {
         Assembly a = Plain();
         a.zlib.insert(a.zlib.end(), {1, 2, 3});
         return Assemble(a);
     },
     true, false},
    {"StreamChecksumWrong",
     [] {
         Assembly a = Plain();
         a.zlib.back() ^= 0x01;  // Adler-32
         return Assemble(a);
     },
     false, false},
    {"BadFilterByte",
     [] {
         Assembly a = Plain();
         auto rows = PlainRows();
         rows[161 * 5] = 5;
         a.zlib = Deflate(rows);
         return Assemble(a);
     },
     false, false},
    {"UnknownChunkAfterData",
     [] {
         Assembly a = Plain();
         a.afterData = Chunk("zzZz", {1, 2, 3});
         return Assemble(a);
     },
     true, false},
    {"TextAfterData",
     [] {
         Assembly a = Plain();
         a.afterData = Chunk("tEXt", {'a', 0, 'b'});
         return Assemble(a);
     },
     true, false},
    {"NoEnd",
     [] {
         Assembly a = Plain();
         a.end = false;
         return Assemble(a);
     },
     false, false},
    {"EndCrcWrong",
     [] {
         auto file = Assemble(Plain());
         file.back() ^= 0x01;
         return file;
     },
     false, false},
    {"BytesAfterTheEnd",
     [] {
         auto file = Assemble(Plain());
         file.insert(file.end(), {'m', 'o', 'r', 'e'});
         return file;
     },
     true, true},
    {"MatchesBeyondTheStatedWindow",
     [] {
         // Three rows over and over, deflated with the largest window and then labelled as
         // using 256 bytes: zlib, which takes the label, meets matches too far back.
         Assembly a = Plain();
         auto rows = PlainRows(3);
         std::vector<uint8_t> repeated;
         for (int i = 0; i < 30 / 3; ++i) repeated.insert(repeated.end(), rows.begin(), rows.end());
         a.zlib = Deflate(repeated);
         a.zlib[0] = 0x08;
         a.zlib[1] = uint8_t(a.zlib[1] & 0xe0);
         a.zlib[1] = uint8_t(a.zlib[1] + (31 - (a.zlib[0] * 256 + a.zlib[1]) % 31) % 31);
         return Assemble(a);
     },
     false, false},
};

class PngFastReadAnomaly : public ::testing::TestWithParam<AnomalyCase> {};

TEST_P(PngFastReadAnomaly, ReadsOrFailsAsThroughLibpng) {
    ScratchDir dir;
    const auto path = dir / "in.png";
    testing::WriteBytes(path, GetParam().make());
    EXPECT_EQ(ReadsAsThroughLibpng(path, GetParam().name), GetParam().fast);
    const Outcome libpng = ReadThrough(path, true, 8);
    EXPECT_EQ(libpng.image.has_value(), GetParam().readable) << libpng.message;
    if (!GetParam().readable) {
        EXPECT_NE(libpng.message.find(path.string() + ": "), std::string::npos) << libpng.message;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, PngFastReadAnomaly, ::testing::ValuesIn(kAnomalies),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace afterglaze::cli
