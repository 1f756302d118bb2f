// libpng reports errors by longjmp. Every setjmp lives in a small function whose frame holds
// nothing with a destructor, and nothing the caller owns is changed between the setjmp and the
// libpng calls, so a jump skips no C++ clean-up.
#include <png.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "cli/cli_error.h"
#include "cli/png_io.h"
#include "cli/sample_scale.h"

namespace afterglaze::cli {
namespace {

// Reads one PNG through libpng into an Image whose samples run red, green, blue, alpha.
// Constructing a PngReader opens the file, checks its signature and reads the header; ReadPixels
// then decodes every row into one block of bytes and converts that to the image's samples. The
// libpng callbacks and the reader share a ReadState, which carries the stream in and the error
// text out. Decoding uses up the stream, so a reader gives its pixels once. Failures of the file
// or of libpng's decoding are thrown as CliError with the path in front.
struct ReadState {
    std::FILE* file = nullptr;
    char message[200] = {};
    // Tells a file that ended early from a read that failed; FailFromLibpng chooses its wording by
    // it.
    bool truncated = false;
};

// Works only once png_set_read_fn has stored the io pointer. OnPngError takes the error pointer
// instead, which is set from creation on.
ReadState& StateOf(png_structp png) {
    return *static_cast<ReadState*>(png_get_io_ptr(png));
}

extern "C" void OnPngError(png_structp png, png_const_charp message) {
    auto* state = static_cast<ReadState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message);
    png_longjmp(png, 1);
}

extern "C" void OnPngWarning(png_structp, png_const_charp) {}

extern "C" void ReadFromFile(png_structp png, png_bytep data, size_t length) {
    ReadState& state = StateOf(png);
    // libpng expects exactly `length` bytes or an error, never a short count. A short fread
    // without a stream error means the end of the file.
    if (std::fread(data, 1, length, state.file) != length) {
        state.truncated = !std::ferror(state.file);
        png_error(png, state.truncated ? "the file ends too early" : "read error");
    }
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Owns libpng's read structures, so that they go whatever way the reader's constructor ends.
class PngReadStruct {
  public:
    explicit PngReadStruct(ReadState& state) {
        png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, OnPngError, OnPngWarning);
        if (png_) info_ = png_create_info_struct(png_);
        if (!png_ || !info_) {
            // The destructor does not run when the constructor throws, so a png_ created without
            // its info_ is released here.
            png_destroy_read_struct(&png_, nullptr, nullptr);
            throw std::bad_alloc();
        }
    }
    ~PngReadStruct() { png_destroy_read_struct(&png_, &info_, nullptr); }
    PngReadStruct(const PngReadStruct&) = delete;
    PngReadStruct& operator=(const PngReadStruct&) = delete;

    png_structp png() const { return png_; }
    png_infop info() const { return info_; }

  private:
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

class PngReader {
  public:
    explicit PngReader(const std::filesystem::path& path) : path_(path) {
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) Fail("no such file");
        // On POSIX systems fopen can open a directory for reading, and the failure would then show
        // only as a bad signature.
        if (std::filesystem::is_directory(path, ec)) Fail("is a directory, not a PNG file");
        file_.reset(std::fopen(path.c_str(), "rb"));
        if (!file_) Fail(std::string("cannot be read: ") + std::strerror(errno));
        state_.file = file_.get();
        png_byte signature[8];
        size_t got = std::fread(signature, 1, sizeof signature, file_.get());
        // A file shorter than eight bytes, an empty one included, gets the same message as one
        // with the wrong signature.
        if (got < sizeof signature || png_sig_cmp(signature, 0, sizeof signature) != 0) {
            Fail("is not a PNG file");
        }
        png_set_read_fn(png_, &state_, ReadFromFile);
        // The signature has already been taken from the stream. Without this call libpng would
        // look for it in the bytes that follow, which are the header chunk.
        png_set_sig_bytes(png_, sizeof signature);
        // Raises libpng's own limits on width and height to the largest the format allows, which
        // leaves the decision to the kMaxPixels check below.
        png_set_user_limits(png_, 0x7fffffff, 0x7fffffff);
        if (!ReadInfo(png_, info_)) FailFromLibpng();
        header_.width = int(png_get_image_width(png_, info_));
        header_.height = int(png_get_image_height(png_, info_));
        header_.depth = png_get_bit_depth(png_, info_) == 16 ? 16 : 8;
        // Checked before ReadPixels allocates anything. The product is taken in long long, as
        // 65536x65536 would overflow an int. 16384x16384 is exactly the limit and passes;
        // 20000x20000, at 400 million pixels, is refused.
        if (header_.width <= 0 || header_.height <= 0 ||
            (long long)header_.width * header_.height > kMaxPixels) {
            Fail("is too large (" + std::to_string(png_get_image_width(png_, info_)) + "x" +
                 std::to_string(png_get_image_height(png_, info_)) + ")");
        }
    }

    const PngHeader& header() const { return header_; }

    Image ReadPixels() {
        Image image(header_.width, header_.height, header_.depth);
        const size_t bytesPerSample = header_.depth == 16 ? 2 : 1;
        const size_t rowBytes = size_t(header_.width) * 4 * bytesPerSample;
        std::vector<png_byte> bytes(rowBytes * header_.height);
        std::vector<png_bytep> rows(header_.height);
        // Every row has its own place in the block, because the passes of an interlaced file
        // return to rows already begun.
        for (int y = 0; y < header_.height; ++y) rows[y] = bytes.data() + rowBytes * y;
        if (!ExpandToRgba(png_, info_, header_.depth)) FailFromLibpng();
        // libpng writes its own row length through the pointers above, so a length other than the
        // one allocated has to stop here, before any row is read.
        if (png_get_rowbytes(png_, info_) != rowBytes) Fail("has a layout that cannot be read");
        if (!ReadRows(png_, info_, rows.data())) FailFromLibpng();
        for (size_t i = 0; i < image.rgba.size(); ++i) {
            // 16-bit samples arrive with the high byte first: 0x80 then 0x01 make 32769, which is
            // then scaled to the host's range.
            image.rgba[i] = bytesPerSample == 1
                                ? bytes[i]
                                : FileToHost16(uint32_t(bytes[2 * i]) << 8 | bytes[2 * i + 1]);
        }
        return image;
    }

  private:
    static bool ReadInfo(png_structp png, png_infop info) {
        if (setjmp(png_jmpbuf(png))) return false;
        png_read_info(png, info);
        return true;
    }

    // Palette, low-bit grey and tRNS transparency become 8-bit RGBA; missing alpha is opaque.
    static bool ExpandToRgba(png_structp png, png_infop info, int depth) {
        if (setjmp(png_jmpbuf(png))) return false;
        png_set_expand(png);
        png_set_gray_to_rgb(png);
        // png_set_expand already turns tRNS into alpha, so an opaque one is added only where the
        // file has neither.
        if (!(png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) &&
            !png_get_valid(png, info, PNG_INFO_tRNS)) {
            png_set_add_alpha(png, depth == 16 ? 0xffff : 0xff, PNG_FILLER_AFTER);
        }
        // The number of passes returned is not needed, since png_read_image runs them all itself.
        png_set_interlace_handling(png);
        // Makes the info describe the rows after the transforms; ReadPixels compares its row
        // length against that.
        png_read_update_info(png, info);
        return true;
    }

    static bool ReadRows(png_structp png, png_infop info, png_bytepp rows) {
        if (setjmp(png_jmpbuf(png))) return false;
        png_read_image(png, rows);
        // Reads on to the closing chunk, so a file cut off after its pixels is still reported.
        png_read_end(png, info);
        return true;
    }

    [[noreturn]] void Fail(const std::string& problem) const {
        throw CliError(path_.string() + ": " + problem);
    }
    [[noreturn]] void FailFromLibpng() const {
        if (state_.truncated) Fail("is truncated (the file ends too early)");
        Fail(std::string("is corrupt (") + state_.message + ")");
    }

    std::filesystem::path path_;
    std::unique_ptr<std::FILE, FileCloser> file_;
    ReadState state_;
    // The order of these members matters. libpng keeps a pointer to state_, so state_ is built
    // before structs_ and destroyed after it, and png_ and info_ are copies that structs_ must
    // have set first.
    PngReadStruct structs_{state_};
    png_structp png_ = structs_.png();
    png_infop info_ = structs_.info();
    PngHeader header_;
};

}  // namespace

PngHeader ReadPngHeader(const std::filesystem::path& path) {
    // The result is a copy, as header() refers into a reader that is gone when this statement
    // ends.
    return PngReader(path).header();
}

Image ReadPng(const std::filesystem::path& path) {
    return PngReader(path).ReadPixels();
}

}  // namespace afterglaze::cli
