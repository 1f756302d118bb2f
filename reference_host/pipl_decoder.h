// Reads a PiPL, the property list through which a host identifies an effect module before
// loading it, into properties and the facts a host looks up in them.
//
// Layout: a 16-bit reserved word, a 32-bit list version and a 32-bit property count, then each
// property as vendor, key, id and data length (32 bits each) and the data, padded with zeros
// to a multiple of 4 that the length may or may not count. Integers are little-endian; a
// four-character code is a 32-bit integer whose first letter is the most significant byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "reference_host/host_error.h"

namespace afterglaze::refhost {

constexpr uint32_t FourCharCode(const char (&code)[5]) {
    return uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 |
           uint32_t(uint8_t(code[2])) << 8 | uint32_t(uint8_t(code[3]));
}

// The four letters of a code; bytes that are not printable appear as '?'.
std::string FourCharText(uint32_t code);

// Bytes that are not a well-formed PiPL; the message names the offset.
class PiplError : public HostError {
  public:
    using HostError::HostError;
};

struct PiplProperty {
    uint32_t vendor;
    uint32_t key;
    uint32_t id;
    uint32_t length;                  // as stored: for most properties the padding is counted
    std::size_t offset;               // of the property's vendor field in the resource
    std::vector<unsigned char> data;  // length bytes
};

struct PiplVersion {
    uint16_t major;
    uint16_t minor;
};

struct Pipl {
    uint16_t reserved = 0;
    uint32_t listVersion = 0;
    std::vector<PiplProperty> properties;
    std::size_t trailingBytes = 0;  // after the last property

    // The facts a host reads, each from the first property with its key, if there is one.
    std::optional<uint32_t> kind;                     // 'kind': 'eFKT' for an effect
    std::optional<std::string> name;                  // 'name'
    std::optional<std::string> category;              // 'catg'
    std::optional<std::string> entryPointX64Windows;  // '8664'
    std::optional<PiplVersion> propertyListVersion;   // 'ePVR'
    std::optional<PiplVersion> interfaceVersion;      // 'eSVR'
    std::optional<uint32_t> effectVersion;            // 'eVER'
    std::optional<uint16_t> infoFlags;                // 'eINF'
    std::optional<uint32_t> outFlags;                 // 'eGLO'
    std::optional<uint32_t> outFlags2;                // 'eGL2'
    std::optional<std::string> matchName;             // 'eMNA'
    std::optional<uint32_t> reservedInfo;             // 'aeFL'
    std::optional<std::string> supportUrl;            // 'eURL'

    const PiplProperty* Find(uint32_t key) const;
};

inline constexpr uint32_t kPiplKindEffect = FourCharCode("eFKT");

// Throws PiplError for a truncated list, a property that runs past the end, or a known
// property whose data has the wrong form.
Pipl DecodePipl(const std::vector<unsigned char>& bytes);

}  // namespace afterglaze::refhost
