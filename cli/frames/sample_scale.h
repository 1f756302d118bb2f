// 16-bit samples: files use 0..65535, the host 0..32768. Both directions round to nearest, and
// since a host step is about two file steps, every host value survives a write and a read.
#pragma once

#include <cstdint>

namespace afterglaze::cli {

constexpr uint16_t FileToHost16(uint32_t file) {
    return uint16_t((file * 32768 + 32767) / 65535);
}
constexpr uint16_t HostToFile16(uint32_t host) {
    return uint16_t((host * 65535 + 16384) / 32768);
}

constexpr uint16_t Host8To16(uint32_t value) {
    return uint16_t((value * 32768 + 127) / 255);
}
constexpr uint16_t Host16To8(uint32_t value) {
    return uint16_t((value * 255 + 16384) / 32768);
}

}  // namespace afterglaze::cli
