// libpng reports errors by longjmp. Every setjmp lives in a small function whose frame holds
// nothing with a destructor, and nothing the caller owns is changed between the setjmp and the
// libpng calls, so a jump skips no C++ clean-up.
#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "cli/cli_error.h"
#include "cli/frames/frame_limits.h"
#include "cli/frames/host_frame.h"
#include "cli/frames/sample_scale.h"
#include "cli/png/png_fast_read.h"
#include "cli/png/png_io.h"
#include "cli/png/png_memory.h"
#include "cli/png/png_phys.h"

namespace afterglaze::cli {
namespace {

// The header and what comes before the pixels are read in pieces this large; the pixels in
// one piece, the rest of the file.
constexpr size_t kHeaderPiece = 64 * 1024;

extern "C" void OnPngWarning(png_structp, png_const_charp) {}

// One file in memory as libpng asks for it: refilled from the descriptor as it runs out.
struct FileBuffer {
    int fd = -1;
    size_t fileSize = 0;
    size_t consumed = 0;          // bytes of the file before buffer[begin]
    std::vector<png_byte> bytes;  // kept from file to file
    size_t begin = 0;
    size_t end = 0;
    bool truncated = false;
    int readErrno = 0;

    // Makes `need` bytes available at bytes[begin], reading at least `piece` when it reads.
    bool Fill(size_t need, size_t piece) {
        if (end - begin >= need) return true;
        if (end > begin) std::memmove(bytes.data(), bytes.data() + begin, end - begin);
        consumed += begin;
        end -= begin;
        begin = 0;
        const size_t want = std::max(need, std::min(piece, fileSize - consumed));
        if (bytes.size() < want) {
            // Room to spare: the files of a sequence differ in size, and each that outgrew the
            // buffer would take memory again.
            if (bytes.capacity() < want) bytes.reserve(want + want / 2);
            bytes.resize(want);
        }
        while (end < need) {
            const ssize_t got = ::read(fd, bytes.data() + end, bytes.size() - end);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) readErrno = errno;
            if (got <= 0) {
                truncated = got == 0;
                return false;
            }
            end += size_t(got);
        }
        return true;
    }
};

}  // namespace

struct PngDecoder::State {
    PngMemoryPool pool;
    FileBuffer file;
    size_t piece = kHeaderPiece;
    std::string name;  // of the open file, for messages
    char message[200] = {};
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngHeader header;
    PngLayout layout;            // as stored, before libpng's transforms change what its info says
    bool fileDepthRows = false;  // rows decode into `scratch`, then convert into the world
    std::vector<png_byte> scratch;  // rows at the file's depth when the world's differs
    std::vector<png_bytep> rowPointers;
    PngFastReader fast;
    bool libpngOnly = false;
    bool readFast = false;  // the last Read went through `fast`

    ~State() { Close(); }

    void Close() {
        if (png) png_destroy_read_struct(&png, &info, nullptr);
        png = nullptr;
        info = nullptr;
        if (file.fd >= 0) ::close(file.fd);
        file.fd = -1;
    }

    [[noreturn]] void Fail(const std::string& problem) {
        Close();
        throw CliError(name + ": " + problem);
    }
    [[noreturn]] void FailFromLibpng() {
        if (file.truncated) Fail("is truncated (the file ends too early)");
        if (file.readErrno) Fail(std::string("cannot be read: ") + std::strerror(file.readErrno));
        Fail(std::string("is corrupt (") + message + ")");
    }
};

namespace {

using State = PngDecoder::State;

extern "C" void OnPngError(png_structp png, png_const_charp message) {
    auto* state = static_cast<State*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message);
    png_longjmp(png, 1);
}

extern "C" void ReadFromBuffer(png_structp png, png_bytep data, size_t length) {
    auto* state = static_cast<State*>(png_get_io_ptr(png));
    FileBuffer& file = state->file;
    if (!file.Fill(length, state->piece)) {
        png_error(png, file.truncated ? "the file ends too early" : "read error");
    }
    std::memcpy(data, file.bytes.data() + file.begin, length);
    file.begin += length;
}

bool ReadInfo(png_structp png, png_infop info) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    return true;
}

// Palette, low-bit grey and tRNS transparency expand to RGBA, missing alpha is opaque, and
// the channels come in the host's order (alpha first); 16-bit samples in the machine's order.
bool SetHostLayout(png_structp png, png_infop info, int depth, int* passes) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    // libpng swaps a stored alpha before it adds a missing one, so an added one goes first.
    if (!(png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) &&
        !png_get_valid(png, info, PNG_INFO_tRNS)) {
        png_set_add_alpha(png, depth == 16 ? 0xffff : 0xff, PNG_FILLER_BEFORE);
    } else {
        png_set_swap_alpha(png);
    }
    if (depth == 16) png_set_swap(png);
    *passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return true;
}

bool ReadRows(png_structp png, png_bytepp rows, png_uint_32 count) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_rows(png, rows, nullptr, count);
    return true;
}

bool ReadEnd(png_structp png, png_infop info) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_end(png, info);
    return true;
}

// A decoded row (alpha, red, green, blue; 16-bit samples 0..65535) into the world's row.
void FileRowToHost(const png_byte* from, int fileDepth, PF_EffectWorld& world, int y) {
    const size_t samples = size_t(world.width) * 4;
    if (!pixels::IsDeep(world)) {
        // The row's samples, as bytes: not the first pixel's alpha, which GCC would take for an
        // object of one byte.
        auto* to = reinterpret_cast<A_u_char*>(pixels::PixelAt<PF_Pixel8>(world, 0, y));
        if (fileDepth == 8) {
            if (from != to) std::memcpy(to, from, samples);
        } else {
            const auto* file = reinterpret_cast<const uint16_t*>(from);
            for (size_t i = 0; i < samples; ++i) to[i] = A_u_char(Host16To8(FileToHost16(file[i])));
        }
    } else {
        auto* to = reinterpret_cast<A_u_short*>(pixels::PixelAt<PF_Pixel16>(world, 0, y));
        if (fileDepth == 16) {
            const auto* file = reinterpret_cast<const uint16_t*>(from);
            for (size_t i = 0; i < samples; ++i) to[i] = FileToHost16(file[i]);
        } else {
            for (size_t i = 0; i < samples; ++i) to[i] = Host8To16(from[i]);
        }
    }
}

// The rest of the file into the buffer and its pixels through the fast reader, when it takes
// them (png_fast_read.h). When it declines, libpng goes on from where it stopped, at the first
// IDAT's data, and sees the same bytes and the file in the same state as if this had not run.
bool DecodeFast(State& s) {
    const PngLayout& layout = s.layout;
    if (!PngFastReader::Takes(layout)) return false;

    // libpng's header reading ends past the first IDAT's length and type.
    FileBuffer& file = s.file;
    const size_t at = file.consumed + file.begin;
    png_byte head[8];
    if (at < sizeof head || at > file.fileSize ||
        ::pread(file.fd, head, sizeof head, off_t(at - sizeof head)) != ssize_t(sizeof head) ||
        std::memcmp(head + 4, "IDAT", 4) != 0) {
        return false;
    }
    const size_t rest = file.fileSize - at;
    if (!file.Fill(rest, rest)) {
        // libpng meets the short file itself, and says so as it always has.
        file.truncated = false;
        file.readErrno = 0;
        return false;
    }
    const uint32_t firstLength = png_get_uint_32(head);
    return s.fast.Decode(layout, file.bytes.data() + file.begin, file.end - file.begin,
                         firstLength);
}

}  // namespace

PngDecoder::PngDecoder() : state_(std::make_unique<State>()) {}
PngDecoder::~PngDecoder() = default;

PngHeader PngDecoder::Open(const std::filesystem::path& path) {
    State& s = *state_;
    s.Close();
    s.name.assign(path.native());  // keeps its memory from file to file
    s.file.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (s.file.fd < 0) {
        if (errno == ENOENT) s.Fail("no such file");
        s.Fail(std::string("cannot be read: ") + std::strerror(errno));
    }
    struct stat facts {};
    if (::fstat(s.file.fd, &facts) != 0)
        s.Fail(std::string("cannot be read: ") + std::strerror(errno));
    if (S_ISDIR(facts.st_mode)) s.Fail("is a directory, not a PNG file");
    s.file.fileSize = size_t(facts.st_size);
    s.file.consumed = s.file.begin = s.file.end = 0;
    s.file.truncated = false;
    s.file.readErrno = 0;
    s.piece = kHeaderPiece;

    constexpr size_t kSignature = 8;
    if (!s.file.Fill(kSignature, s.piece)) {
        if (s.file.readErrno)
            s.Fail(std::string("cannot be read: ") + std::strerror(s.file.readErrno));
        s.Fail("is not a PNG file");
    }
    if (png_sig_cmp(s.file.bytes.data(), 0, kSignature) != 0) s.Fail("is not a PNG file");

    s.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &s, OnPngError, OnPngWarning, &s.pool,
                                     PngMemoryPool::Allocate, PngMemoryPool::Release);
    if (s.png) s.info = png_create_info_struct(s.png);
    if (!s.png || !s.info) {
        s.Close();
        throw std::bad_alloc();
    }
    png_set_read_fn(s.png, &s, ReadFromBuffer);
    png_set_user_limits(s.png, 0x7fffffff, 0x7fffffff);
    if (!ReadInfo(s.png, s.info)) s.FailFromLibpng();
    const png_uint_32 width = png_get_image_width(s.png, s.info);
    const png_uint_32 height = png_get_image_height(s.png, s.info);
    if (width == 0 || height == 0 || width > 0x7fffffff || height > 0x7fffffff ||
        (long long)width * height > kMaxPixels) {
        s.Fail("is too large (" + std::to_string(width) + "x" + std::to_string(height) + ")");
    }
    s.header = {int(width), int(height), png_get_bit_depth(s.png, s.info) == 16 ? 16 : 8};
    const int colorType = png_get_color_type(s.png, s.info);
    s.layout = {int(width),
                int(height),
                png_get_bit_depth(s.png, s.info),
                colorType == PNG_COLOR_TYPE_RGB_ALPHA,
                colorType == PNG_COLOR_TYPE_RGB || colorType == PNG_COLOR_TYPE_RGB_ALPHA,
                png_get_interlace_type(s.png, s.info) != PNG_INTERLACE_NONE,
                png_get_valid(s.png, s.info, PNG_INFO_tRNS) != 0};
    return s.header;
}

void PngDecoder::Read(PF_EffectWorld& world) {
    State& s = *state_;
    s.readFast = false;
    const int fileDepth = s.header.depth;
    // The pixels come in one read of the rest of the file.
    s.piece = s.file.fileSize;
    int passes = 1;
    if (!SetHostLayout(s.png, s.info, fileDepth, &passes)) s.FailFromLibpng();
    const size_t rowBytes = size_t(s.header.width) * 4 * (fileDepth == 16 ? 2 : 1);
    if (png_get_rowbytes(s.png, s.info) != rowBytes) s.Fail("has a layout that cannot be read");

    // Rows go straight into the world when the depths agree; through scratch rows otherwise.
    // Interlaced files fill every row several times, so their rows are all kept until the end.
    const int height = s.header.height;
    const bool interlaced = png_get_interlace_type(s.png, s.info) != PNG_INTERLACE_NONE;
    const bool sameDepth = fileDepth == (pixels::IsDeep(world) ? 16 : 8);
    if (!sameDepth) s.scratch.resize(rowBytes * (interlaced ? height : 1));
    auto fileRow = [&](int y) -> png_bytep {
        if (sameDepth) return reinterpret_cast<png_bytep>(pixels::PixelAt<PF_Pixel8>(world, 0, y));
        return s.scratch.data() + (interlaced ? rowBytes * y : 0);
    };
    s.readFast = !s.libpngOnly && DecodeFast(s);
    if (s.readFast) {
        for (int y = 0; y < height; ++y) {
            png_bytep row = fileRow(y);
            s.fast.HostRow(y, row);
            FileRowToHost(row, fileDepth, world, y);
        }
    } else if (interlaced) {
        s.rowPointers.resize(height);
        for (int y = 0; y < height; ++y) s.rowPointers[y] = fileRow(y);
        for (int pass = 0; pass < passes; ++pass) {
            if (!ReadRows(s.png, s.rowPointers.data(), png_uint_32(height))) s.FailFromLibpng();
        }
        for (int y = 0; y < height; ++y) FileRowToHost(fileRow(y), fileDepth, world, y);
    } else {
        for (int y = 0; y < height; ++y) {
            png_bytep row = fileRow(y);
            if (!ReadRows(s.png, &row, 1)) s.FailFromLibpng();
            FileRowToHost(row, fileDepth, world, y);
        }
    }
    if (!s.readFast && !ReadEnd(s.png, s.info)) s.FailFromLibpng();
    s.Close();
}

void PngDecoder::SetLibpngOnly(bool libpngOnly) {
    state_->libpngOnly = libpngOnly;
}

bool PngDecoder::LastReadWasFast() const {
    return state_->readFast;
}

StillMetadata PngDecoder::Metadata() const {
    const State& s = *state_;
    png_uint_32 across = 0, down = 0;
    int unit = PNG_RESOLUTION_UNKNOWN;
    if (!s.png || !png_get_pHYs(s.png, s.info, &across, &down, &unit)) return {};
    return MetadataFor({across, down, unit == PNG_RESOLUTION_METER});
}

PngHeader ReadPngHeader(const std::filesystem::path& path) {
    return PngDecoder().Open(path);
}

Image ReadPng(const std::filesystem::path& path) {
    PngDecoder decoder;
    const PngHeader header = decoder.Open(path);
    WorldBuffer buffer(header.width, header.height, header.depth);
    decoder.Read(buffer.world());
    return ImageFromWorld(buffer.world());
}

}  // namespace afterglaze::cli
