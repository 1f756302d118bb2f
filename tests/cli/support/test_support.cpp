/*
 * Gives tests a scratch directory, writes PNG files from raw rows through libpng, and reads files
 * back as bytes or as PNG chunks. WriteRawPng owns the file and the libpng structures and hands
 * them to WriteWithLibpng, which reports failure by its return value so that they are released
 * before anything is thrown. PngChunks builds on ReadBytes and walks the chunk layout itself,
 * without libpng.
 */
#include "tests/cli/support/test_support.h"

#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace afterglaze::cli::testing {

// The process id keeps test processes running at once apart, and the counter keeps directories
// within one process apart. A directory left by an earlier process with the same id is emptied
// first.
ScratchDir::ScratchDir() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("afterglaze-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

ScratchDir::~ScratchDir() {
    // The overload with an error code does not throw on a failed removal; an exception leaving a
    // destructor would end the test program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> ScratchDir::Files() const {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path_)) {
        if (!entry.is_directory()) {
            files.push_back(std::filesystem::relative(entry.path(), path_).string());
        }
    }
    // Directory iteration has no specified order, so sorting lets tests compare against a fixed
    // list.
    std::sort(files.begin(), files.end());
    return files;
}

namespace {

// Test code: a failure here is a broken test, so a plain throw from a fresh frame is enough.
bool WriteWithLibpng(png_structp png, png_infop info, FILE* file, const RawPng& raw,
                     png_bytepp rows) {
    // On a fatal error libpng jumps back to this point with a nonzero value, and the caller does
    // the clean-up.
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, raw.width, raw.height, raw.bitDepth, raw.colorType,
                 raw.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!raw.palette.empty()) {
        // Three bytes make one colour: a palette of 6 bytes gives 2 entries.
        std::vector<png_color> colors(raw.palette.size() / 3);
        for (size_t i = 0; i < colors.size(); ++i) {
            colors[i] = {raw.palette[3 * i], raw.palette[3 * i + 1], raw.palette[3 * i + 2]};
        }
        png_set_PLTE(png, info, colors.data(), int(colors.size()));
    }
    if (!raw.transparency.empty()) {
        if (raw.colorType == PNG_COLOR_TYPE_PALETTE) {
            png_set_tRNS(png, info, raw.transparency.data(), int(raw.transparency.size()), nullptr);
        } else {
            // Joins two bytes, high one first: 0x01, 0x02 gives 0x0102, or 258. A grey key needs 2
            // bytes in raw.transparency and an RGB key needs 6.
            auto key = [&](size_t i) {
                return png_uint_16(raw.transparency[2 * i] << 8 | raw.transparency[2 * i + 1]);
            };
            png_color_16 color{};
            if (raw.colorType == PNG_COLOR_TYPE_GRAY) {
                color.gray = key(0);
            } else {
                color.red = key(0);
                color.green = key(1);
                color.blue = key(2);
            }
            png_set_tRNS(png, info, nullptr, 0, &color);
        }
    }
    // A phys that is not empty must hold all three values.
    if (!raw.phys.empty()) png_set_pHYs(png, info, raw.phys[0], raw.phys[1], int(raw.phys[2]));
    // Writes the chunks that precede the image data, so the palette, transparency and pHYs must be
    // set before it.
    png_write_info(png, info);
    // Takes whole rows even for an interlaced image, and makes the Adam7 passes itself.
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

}  // namespace

void WriteRawPng(const std::filesystem::path& path, const RawPng& raw) {
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) throw std::runtime_error("cannot create " + path.string());
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // A copy, because libpng takes pointers to non-const rows.
    std::vector<uint8_t> bytes = raw.rows;
    // The row length comes from the data, not from width and depth: 12 bytes at height 3 make rows
    // of 4. The height must not be 0.
    const size_t rowBytes = bytes.size() / raw.height;
    std::vector<png_bytep> rows(raw.height);
    for (int y = 0; y < raw.height; ++y) rows[y] = bytes.data() + rowBytes * y;
    bool ok = WriteWithLibpng(png, info, file, raw, rows.data());
    png_destroy_write_struct(&png, &info);
    fclose(file);
    if (!ok) throw std::runtime_error("libpng could not write " + path.string());
}

// A file that cannot be opened gives an empty vector.
std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::vector<uint8_t>> PngChunks(const std::filesystem::path& path, const char type[4]) {
    const std::vector<uint8_t> bytes = ReadBytes(path);
    std::vector<std::vector<uint8_t>> chunks;
    // Starts after the 8-byte signature. A chunk is a 4-byte length, a 4-byte type, the data and a
    // 4-byte CRC, so an IHDR with 13 bytes of data at 8 puts the next chunk at 33.
    for (size_t at = 8; at + 12 <= bytes.size();) {
        const size_t length = size_t(bytes[at]) << 24 | size_t(bytes[at + 1]) << 16 |
                              size_t(bytes[at + 2]) << 8 | bytes[at + 3];
        // A chunk cut short by the end of the file stops the walk; those found before it are still
        // returned.
        if (at + 12 + length > bytes.size()) break;
        const auto data = bytes.begin() + std::ptrdiff_t(at + 8);
        if (std::equal(type, type + 4, bytes.begin() + std::ptrdiff_t(at + 4))) {
            chunks.emplace_back(data, data + std::ptrdiff_t(length));
        }
        at += 12 + length;
    }
    return chunks;
}

void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace afterglaze::cli::testing
