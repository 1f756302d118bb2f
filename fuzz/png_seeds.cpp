// Seeds for the PNG target: small images in every colour type and bit depth the reader
// expands, some interlaced and some with transparency chunks, encoded here with libpng.
#include <png.h>

#include <algorithm>

#include "fuzz/fuzz_target.h"

namespace afterglaze::fuzz {
namespace {

struct Format {
    int colorType;
    int bitDepth;
    bool interlaced;
    // Asks for a tRNS chunk: a list of alphas for a palette image, one fully transparent colour
    // for gray or RGB. PNG allows no tRNS in the colour types with an alpha channel, so their
    // entries must leave this false.
    bool transparency;
};

// libpng calls this with each run of encoded bytes; the io pointer is the vector Encode gave to
// png_set_write_fn.
extern "C" void AppendBytes(png_structp png, png_bytep data, size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// The bytes are already in the vector, so there is nothing to flush. A null callback would instead
// select libpng's default, which takes the io pointer for a FILE*.
extern "C" void FlushNothing(png_structp) {}

// Samples per pixel. Gray and palette both take the default of one, a palette pixel being a single
// index.
int Channels(int colorType) {
    switch (colorType) {
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            return 2;
        case PNG_COLOR_TYPE_RGB:
            return 3;
        case PNG_COLOR_TYPE_RGBA:
            return 4;
        default:
            return 1;
    }
}

// libpng reports errors by longjmp: this frame holds nothing with a destructor.
bool Encode(const Format& format, png_bytepp rows, int width, int height,
            std::vector<uint8_t>* out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // A null info skips setjmp, so png_jmpbuf never sees a null png. Any later libpng error lands
    // here a second time; png and info are not reassigned after setjmp, so both still hold what
    // must be freed.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, AppendBytes, FlushNothing);
    png_set_IHDR(png, info, width, height, format.bitDepth, format.colorType,
                 format.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[16];
    png_byte alphas[16];
    png_color_16 transparent{};
    for (int i = 0; i < 16; ++i) {
        palette[i] = {png_byte(i * 16), png_byte(255 - i * 16), png_byte(i * 7)};
        alphas[i] = png_byte(i * 17);
    }
    if (format.colorType == PNG_COLOR_TYPE_PALETTE) {
        // The palette may not hold more colours than the bit depth can index: depth 1 gives 2
        // entries, depth 2 gives 4, depth 4 gives 16. Depth 8 is held to 16 too, the size of the
        // array.
        png_set_PLTE(png, info, palette, 1 << std::min(format.bitDepth, 4));
        // Entries 0 to 3 get alphas 0, 17, 34 and 51, and later ones stay opaque. The palette
        // needs at least four entries, so this does not suit depth 1.
        if (format.transparency) png_set_tRNS(png, info, alphas, 4, nullptr);
    } else if (format.transparency) {
        transparent.gray = 1;
        transparent.red = transparent.green = transparent.blue = 1;
        png_set_tRNS(png, info, nullptr, 0, &transparent);
    }
    png_write_info(png, info);
    // For an interlaced image libpng makes the Adam7 passes itself from these same full rows.
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

std::vector<uint8_t> Seed(const Format& format) {
    constexpr int kWidth = 7, kHeight = 5;
    // Samples are packed and each row is rounded up to a whole byte: 1-bit gray needs (7 + 7) / 8
    // = 1 byte, 4-bit gray (28 + 7) / 8 = 4.
    const std::size_t rowBytes =
        (std::size_t(kWidth) * Channels(format.colorType) * format.bitDepth + 7) / 8;
    std::vector<png_byte> pixels(rowBytes * kHeight);
    // Palette bytes stay within 0 to 3, so at every depth the indices packed in them exist in the
    // palette.
    const int levels = format.colorType == PNG_COLOR_TYPE_PALETTE ? 4 : 256;
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = png_byte((i * 37) % levels);
    if (format.colorType == PNG_COLOR_TYPE_PALETTE && format.bitDepth == 8) {
        for (png_byte& index : pixels) index %= 16;  // within the palette
    }
    std::vector<png_bytep> rows(kHeight);
    for (int y = 0; y < kHeight; ++y) rows[y] = pixels.data() + rowBytes * y;
    std::vector<uint8_t> out;
    // An error can come after some bytes were appended, so a partial image is dropped and the seed
    // becomes empty.
    if (!Encode(format, rows.data(), kWidth, kHeight, &out)) out.clear();
    return out;
}

}  // namespace

std::vector<std::vector<uint8_t>> SeedInputs() {
    // The last two are plain 8-bit frames, the kind the fast reader takes.
    const Format formats[] = {
        {PNG_COLOR_TYPE_GRAY, 1, false, false},       {PNG_COLOR_TYPE_GRAY, 2, false, false},
        {PNG_COLOR_TYPE_GRAY, 4, true, false},        {PNG_COLOR_TYPE_GRAY, 8, false, true},
        {PNG_COLOR_TYPE_GRAY, 16, false, false},      {PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false},
        {PNG_COLOR_TYPE_GRAY_ALPHA, 16, true, false}, {PNG_COLOR_TYPE_RGB, 8, false, true},
        {PNG_COLOR_TYPE_RGB, 16, false, false},       {PNG_COLOR_TYPE_RGBA, 8, true, false},
        {PNG_COLOR_TYPE_RGBA, 16, false, false},      {PNG_COLOR_TYPE_PALETTE, 1, false, false},
        {PNG_COLOR_TYPE_PALETTE, 2, false, true},     {PNG_COLOR_TYPE_PALETTE, 4, false, false},
        {PNG_COLOR_TYPE_PALETTE, 8, true, true},      {PNG_COLOR_TYPE_RGB, 8, false, false},
        {PNG_COLOR_TYPE_RGBA, 8, false, false},
    };
    std::vector<std::vector<uint8_t>> seeds;
    for (const Format& format : formats) seeds.push_back(Seed(format));
    // The zero-length input is a seed as well.
    seeds.push_back({});
    return seeds;
}

}  // namespace afterglaze::fuzz
