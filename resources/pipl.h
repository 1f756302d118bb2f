// The PiPL resource, built at compile time from the effect's identity.
//
// Layout: a 10-byte header (reserved word 1, list version 0, property count), then each
// property as vendor '8BIM', key, id 0, data length and the data padded with zeros to a
// multiple of 4. Integers are little-endian; a four-character code is a 32-bit integer, so its
// letters appear reversed in the bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/effect_identity.h"

namespace afterglaze {

inline constexpr A_long kPiplResourceId = 16000;
inline constexpr char kPiplResourceType[] = "PIPL";

constexpr uint32_t FourCC(const char (&code)[5]) {
    return uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 |
           uint32_t(uint8_t(code[2])) << 8 | uint32_t(uint8_t(code[3]));
}

namespace pipl_detail {

template <size_t Capacity>
struct ByteBuffer {
    std::array<uint8_t, Capacity> bytes{};
    size_t size = 0;

    constexpr void Put8(uint32_t value) { bytes[size++] = uint8_t(value); }
    constexpr void Put16(uint32_t value) {
        Put8(value);
        Put8(value >> 8);
    }
    constexpr void Put32(uint32_t value) {
        Put16(value);
        Put16(value >> 16);
    }
    constexpr void PadTo4() {
        while (size % 4 != 0) Put8(0);
    }
    constexpr void PutPascal(std::string_view text) {
        Put8(uint32_t(text.size()));
        for (char c : text) Put8(uint8_t(c));
        PadTo4();
    }
    constexpr void PutC(std::string_view text) {
        for (char c : text) Put8(uint8_t(c));
        Put8(0);
        PadTo4();
    }
};

using PropertyData = ByteBuffer<260>;

struct Pipl : ByteBuffer<1024> {
    uint32_t count = 0;

    // The length field counts the padding, except for the one short property, eINF.
    constexpr void Add(const char (&key)[5], const PropertyData& data, bool countPadding = true) {
        Put32(FourCC("8BIM"));
        Put32(FourCC(key));
        Put32(0);
        Put32(uint32_t(countPadding ? (data.size + 3) / 4 * 4 : data.size));
        for (size_t i = 0; i < data.size; ++i) Put8(data.bytes[i]);
        // Properties start 10 bytes in, so padding counts from each property's data.
        for (size_t i = data.size; i % 4 != 0; ++i) Put8(0);
        ++count;
    }
};

constexpr PropertyData Pascal(std::string_view text) {
    PropertyData data;
    data.PutPascal(text);
    return data;
}
constexpr PropertyData CString(std::string_view text) {
    PropertyData data;
    data.PutC(text);
    return data;
}
constexpr PropertyData Word32(uint32_t value) {
    PropertyData data;
    data.Put32(value);
    return data;
}
constexpr PropertyData Words16(uint32_t first, uint32_t second) {
    PropertyData data;
    data.Put16(first);
    data.Put16(second);
    return data;
}
constexpr PropertyData Word16(uint32_t value) {
    PropertyData data;
    data.Put16(value);
    return data;
}

constexpr Pipl BuildPipl() {
    Pipl pipl;
    pipl.Put16(1);  // reserved
    pipl.Put32(0);  // list version
    pipl.Put32(0);  // property count, written below
    pipl.Add("kind", Word32(uint32_t(kPluginKind)));
    pipl.Add("name", Pascal(kEffectName));
    pipl.Add("catg", Pascal(kCategory));
    pipl.Add("8664", CString(kEntryPointName));
    pipl.Add("ePVR", Words16(2, 0));
    pipl.Add("eSVR", Words16(uint32_t(kApiVersion), uint32_t(kApiSubversion)));
    pipl.Add("eVER", Word32(kEffectVersion));
    pipl.Add("eINF", Word16(0), /*countPadding=*/false);
    pipl.Add("eGLO", Word32(uint32_t(kOutFlags)));
    pipl.Add("eGL2", Word32(uint32_t(kOutFlags2)));
    pipl.Add("eMNA", Pascal(kMatchName));
    pipl.Add("aeFL", Word32(0));
    pipl.Add("eURL", Pascal(kSupportUrl));
    for (int i = 0; i < 4; ++i) pipl.bytes[6 + i] = uint8_t(pipl.count >> (8 * i));
    return pipl;
}

inline constexpr Pipl kBuilt = BuildPipl();

}  // namespace pipl_detail

// The resource's bytes, exactly.
inline constexpr auto kPiplBytes = [] {
    std::array<uint8_t, pipl_detail::kBuilt.size> bytes{};
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = pipl_detail::kBuilt.bytes[i];
    return bytes;
}();

}  // namespace afterglaze
