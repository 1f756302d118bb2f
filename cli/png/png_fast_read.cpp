#include "cli/png/png_fast_read.h"

#include <libdeflate.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace afterglaze::cli {
namespace {

uint32_t BigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint16_t BigEndian16(const uint8_t* p) {
    return uint16_t(p[0] << 8 | p[1]);
}

// The CRC a chunk of this type and data must end with.
uint32_t ChunkCrc(const char type[4], const uint8_t* data, size_t length) {
    const uint32_t crc = libdeflate_crc32(0, type, 4);
    return length > 0 ? libdeflate_crc32(crc, data, length) : crc;  // a null buffer restarts it
}

uint8_t Paeth(uint8_t a, uint8_t b, uint8_t c) {
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// One stored row back to its samples, given the row before it (already restored).
bool UnfilterRow(int type, uint8_t* row, const uint8_t* prior, size_t length, size_t pixel) {
    switch (type) {
        case 0:
            return true;
        case 1:
            for (size_t i = pixel; i < length; ++i) row[i] = uint8_t(row[i] + row[i - pixel]);
            return true;
        case 2:
            for (size_t i = 0; i < length; ++i) row[i] = uint8_t(row[i] + prior[i]);
            return true;
        case 3:
            for (size_t i = 0; i < pixel; ++i) row[i] = uint8_t(row[i] + (prior[i] >> 1));
            for (size_t i = pixel; i < length; ++i)
                row[i] = uint8_t(row[i] + ((row[i - pixel] + prior[i]) >> 1));
            return true;
        case 4:
            for (size_t i = 0; i < pixel; ++i) row[i] = uint8_t(row[i] + prior[i]);
            for (size_t i = pixel; i < length; ++i)
                row[i] = uint8_t(row[i] + Paeth(row[i - pixel], prior[i], prior[i - pixel]));
            return true;
        default:
            return false;  // libpng names the bad filter
    }
}

}  // namespace

PngFastReader::PngFastReader() : decompressor_(libdeflate_alloc_decompressor()) {
    if (!decompressor_) throw std::bad_alloc();
}

PngFastReader::~PngFastReader() {
    libdeflate_free_decompressor(decompressor_);
}

bool PngFastReader::Takes(const PngLayout& layout) {
    return layout.rgb && !layout.interlaced && (layout.depth == 8 || layout.depth == 16) &&
           (layout.alpha || !layout.transparentKey) && layout.width > 0 && layout.height > 0;
}

bool PngFastReader::GatherData(const uint8_t* data, size_t size, uint32_t firstLength) {
    compressed_.clear();
    // The payloads fit in what is left of the file. Room to spare, as for the file buffer: the
    // files of a sequence grow as a trail fills, and each that outgrew the buffer would take
    // memory again.
    if (compressed_.capacity() < size) compressed_.reserve(size + size / 2);
    size_t at = 0;
    uint32_t length = firstLength;
    for (;;) {
        // This chunk's data and CRC, then the next chunk's length and type.
        if (length > 0x7fffffffu || size - at < size_t(length) + 4 + 8) return false;
        if (ChunkCrc("IDAT", data + at, length) != BigEndian32(data + at + length)) return false;
        compressed_.insert(compressed_.end(), data + at, data + at + length);
        at += size_t(length) + 4;
        length = BigEndian32(data + at);
        const uint8_t* type = data + at + 4;
        at += 8;
        if (std::memcmp(type, "IDAT", 4) == 0) continue;
        // The data must end the file's chunks, as the frame writers write it.
        return std::memcmp(type, "IEND", 4) == 0 && length == 0 && size - at >= 4 &&
               BigEndian32(data + at) == ChunkCrc("IEND", nullptr, 0);
    }
}

bool PngFastReader::Decode(const PngLayout& layout, const uint8_t* data, size_t size,
                           uint32_t firstLength) {
    if (!Takes(layout)) return false;
    layout_ = layout;
    const size_t pixel = size_t(layout.alpha ? 4 : 3) * (layout.depth / 8);
    rowBytes_ = size_t(layout.width) * pixel;
    if (!GatherData(data, size, firstLength)) return false;

    const size_t stride = rowBytes_ + 1;
    const size_t filtered = stride * size_t(layout.height);
    // zlib inside libpng takes the window the stream's header names, and refuses a match that
    // reaches further back; libdeflate takes any. They agree when the window holds all the
    // data, or is the largest there is.
    if (compressed_.size() < 2) return false;
    const unsigned windowBits = (compressed_[0] >> 4) + 8;
    if (windowBits < 15 && filtered > (size_t(1) << windowBits)) return false;

    rows_.resize(filtered);
    size_t usedIn = 0, madeOut = 0;
    if (libdeflate_zlib_decompress_ex(decompressor_, compressed_.data(), compressed_.size(),
                                      rows_.data(), filtered, &usedIn,
                                      &madeOut) != LIBDEFLATE_SUCCESS ||
        usedIn != compressed_.size() || madeOut != filtered) {
        return false;
    }
    return Unfilter();
}

bool PngFastReader::Unfilter() {
    const size_t pixel = size_t(layout_.alpha ? 4 : 3) * (layout_.depth / 8);
    const size_t stride = rowBytes_ + 1;
    zeros_.assign(rowBytes_, 0);
    const uint8_t* prior = zeros_.data();
    for (int y = 0; y < layout_.height; ++y) {
        uint8_t* row = rows_.data() + stride * size_t(y);
        if (!UnfilterRow(row[0], row + 1, prior, rowBytes_, pixel)) return false;
        prior = row + 1;
    }
    return true;
}

void PngFastReader::HostRow(int y, uint8_t* to) const {
    const uint8_t* from = rows_.data() + (rowBytes_ + 1) * size_t(y) + 1;
    const int width = layout_.width;
    if (layout_.depth == 8) {
        if (layout_.alpha) {
            for (int x = 0; x < width; ++x, from += 4, to += 4) {
                to[0] = from[3];
                to[1] = from[0];
                to[2] = from[1];
                to[3] = from[2];
            }
        } else {
            for (int x = 0; x < width; ++x, from += 3, to += 4) {
                to[0] = 0xff;
                to[1] = from[0];
                to[2] = from[1];
                to[3] = from[2];
            }
        }
        return;
    }
    auto* out = reinterpret_cast<uint16_t*>(to);
    if (layout_.alpha) {
        for (int x = 0; x < width; ++x, from += 8, out += 4) {
            out[0] = BigEndian16(from + 6);
            out[1] = BigEndian16(from);
            out[2] = BigEndian16(from + 2);
            out[3] = BigEndian16(from + 4);
        }
    } else {
        for (int x = 0; x < width; ++x, from += 6, out += 4) {
            out[0] = 0xffff;
            out[1] = BigEndian16(from);
            out[2] = BigEndian16(from + 2);
            out[3] = BigEndian16(from + 4);
        }
    }
}

}  // namespace afterglaze::cli
