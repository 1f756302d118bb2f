#include "cli/png/png_frame_writer.h"

#include <libdeflate.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "cli/frames/sample_scale.h"
#include "pixel_services/world_access.h"

namespace afterglaze::cli {
namespace {

// libdeflate's level 1: on the frames measured (flat synthetic ones, footage with grain, at
// 8 and 16 bits) smaller than libpng's per-row filter choice at zlib level 3, in a third to a
// quarter of its time; higher levels gain under 1 % for half again the time.
constexpr int kLevel = 1;
// IDAT chunks of at most this many bytes, as encoders commonly write them.
constexpr size_t kChunkBytes = size_t(1) << 23;

void Put32(uint8_t* at, uint32_t value) {
    at[0] = uint8_t(value >> 24), at[1] = uint8_t(value >> 16);
    at[2] = uint8_t(value >> 8), at[3] = uint8_t(value);
}

// One chunk: length, type, data, and the CRC of type and data.
void WriteChunk(std::vector<uint8_t>& file, const char type[4], const uint8_t* data,
                size_t length) {
    uint8_t head[8];
    Put32(head, uint32_t(length));
    std::memcpy(head + 4, type, 4);
    uint32_t crc = libdeflate_crc32(0, head + 4, 4);
    if (length > 0) crc = libdeflate_crc32(crc, data, length);  // a null buffer restarts it
    uint8_t tail[4];
    Put32(tail, crc);
    file.insert(file.end(), head, head + sizeof head);
    if (length > 0) file.insert(file.end(), data, data + length);
    file.insert(file.end(), tail, tail + sizeof tail);
}

// A host row (alpha first; 16-bit samples 0..32768) as the file stores it: red, green, blue,
// alpha; 16-bit samples 0..65535, most significant byte first.
void RowToFile(const PF_EffectWorld& world, int y, uint8_t* to) {
    const int width = world.width;
    if (!pixels::IsDeep(world)) {
        // Little-endian alpha, red, green, blue turned one byte to the right is red, green,
        // blue, alpha.
        const auto* from = pixels::PixelAt<PF_Pixel8>(world, 0, y);
        for (int x = 0; x < width; ++x) {
            uint32_t pixel;
            std::memcpy(&pixel, &from[x], 4);
            pixel = std::rotr(pixel, 8);
            std::memcpy(to + 4 * size_t(x), &pixel, 4);
        }
        return;
    }
    const auto* from = pixels::PixelAt<PF_Pixel16>(world, 0, y);
    for (int x = 0; x < width; ++x) {
        const uint16_t samples[4] = {HostToFile16(from[x].red), HostToFile16(from[x].green),
                                     HostToFile16(from[x].blue), HostToFile16(from[x].alpha)};
        for (int c = 0; c < 4; ++c) {
            to[8 * size_t(x) + 2 * c] = uint8_t(samples[c] >> 8);
            to[8 * size_t(x) + 2 * c + 1] = uint8_t(samples[c]);
        }
    }
}

}  // namespace

PngFrameWriter::PngFrameWriter() : compressor_(libdeflate_alloc_compressor(kLevel)) {
    if (!compressor_) throw std::bad_alloc();
}

PngFrameWriter::~PngFrameWriter() {
    libdeflate_free_compressor(compressor_);
}

void PngFrameWriter::Write(const PF_EffectWorld& world, std::vector<uint8_t>& file,
                           const std::optional<PngPhys>& phys) {
    const bool deep = pixels::IsDeep(world);
    const size_t rowBytes = size_t(world.width) * (deep ? 8 : 4);
    const size_t height = size_t(world.height);
    for (auto& row : rows_) row.assign(rowBytes, 0);  // the row above the first is zero
    filtered_.resize((rowBytes + 1) * height);
    for (size_t y = 0; y < height; ++y) {
        uint8_t* current = rows_[y % 2].data();
        const uint8_t* above = rows_[(y + 1) % 2].data();
        RowToFile(world, int(y), current);
        uint8_t* out = filtered_.data() + (rowBytes + 1) * y;
        out[0] = 2;  // Up
        for (size_t i = 0; i < rowBytes; ++i) out[1 + i] = uint8_t(current[i] - above[i]);
    }
    // Room for a frame that compresses well; one that does not is compressed again into room
    // for the worst case, which the writer then keeps.
    if (compressed_.size() < filtered_.size() / 8) compressed_.resize(filtered_.size() / 8);
    size_t size = libdeflate_zlib_compress(compressor_, filtered_.data(), filtered_.size(),
                                           compressed_.data(), compressed_.size());
    if (size == 0) {
        compressed_.resize(libdeflate_zlib_compress_bound(compressor_, filtered_.size()));
        size = libdeflate_zlib_compress(compressor_, filtered_.data(), filtered_.size(),
                                        compressed_.data(), compressed_.size());
    }

    // The whole file, with room to spare: frames grow as a trail fills, and each that outgrew
    // the buffer would take memory again. Each chunk adds its length, type and CRC.
    const size_t chunks = 3 + (phys ? 1 : 0) + size / kChunkBytes;
    const size_t fileBytes = 8 + 13 + 9 + size + 12 * chunks;
    if (file.capacity() < fileBytes) file.reserve(fileBytes + fileBytes / 2);
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    file.assign(kSignature, kSignature + sizeof kSignature);
    uint8_t header[13];
    Put32(header, uint32_t(world.width));
    Put32(header + 4, uint32_t(world.height));
    header[8] = deep ? 16 : 8;
    header[9] = 6;                             // RGBA
    header[10] = header[11] = header[12] = 0;  // deflate, adaptive filtering, not interlaced
    WriteChunk(file, "IHDR", header, sizeof header);
    if (phys) {
        uint8_t physData[9];
        Put32(physData, phys->across);
        Put32(physData + 4, phys->down);
        physData[8] = phys->perMetre ? 1 : 0;
        WriteChunk(file, "pHYs", physData, sizeof physData);
    }
    for (size_t at = 0; at < size; at += kChunkBytes) {
        WriteChunk(file, "IDAT", compressed_.data() + at, std::min(kChunkBytes, size - at));
    }
    WriteChunk(file, "IEND", nullptr, 0);
}

}  // namespace afterglaze::cli
