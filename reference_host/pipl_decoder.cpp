/*
 * Turns the bytes of a property list into records first and typed facts second. DecodePipl walks
 * the bytes through a Reader, which checks bounds before each access, and stores each property
 * with its raw data. Only when the list is complete does DecodeFirst look up the known keys with
 * Find and pass the data to a decoder for its form. Structural errors are reported at the reading
 * position, errors of form at the start of the property, and either kind ends the decoding with a
 * PiplError.
 */
#include "reference_host/pipl_decoder.h"

#include <algorithm>

namespace afterglaze::refhost {
namespace {

// A forward cursor that keeps offset_ at or below the size of the bytes, so remaining() cannot
// wrap around. It holds a reference, so the vector has to outlive it.
class Reader {
  public:
    explicit Reader(const std::vector<unsigned char>& bytes) : bytes_(bytes) {}

    std::size_t offset() const { return offset_; }
    std::size_t remaining() const { return bytes_.size() - offset_; }

    // Assembles width bytes, lowest first: 01 02 gives 0x0201. The result holds 32 bits, so width
    // may be at most 4. A failed check leaves the offset where it was.
    uint32_t Read(std::size_t width, const char* what) {
        Require(width, what);
        uint32_t value = 0;
        for (std::size_t i = 0; i < width; ++i) value |= uint32_t(bytes_[offset_ + i]) << (8 * i);
        offset_ += width;
        return value;
    }

    std::vector<unsigned char> Take(std::size_t count, const char* what) {
        Require(count, what);
        std::vector<unsigned char> taken(bytes_.begin() + offset_,
                                         bytes_.begin() + offset_ + count);
        offset_ += count;
        return taken;
    }

    // Stops at the end instead of throwing, which lets the last property lack its padding.
    void Skip(std::size_t count) { offset_ += std::min(count, remaining()); }

  private:
    void Require(std::size_t count, const char* what) const {
        // Compared with what is left rather than by adding to offset_, so a huge count cannot
        // overflow the sum.
        if (count > remaining()) {
            throw PiplError(std::string("PiPL ends inside ") + what + " at byte " +
                            std::to_string(offset_));
        }
    }

    const std::vector<unsigned char>& bytes_;
    std::size_t offset_ = 0;
};

[[noreturn]] void Malformed(const PiplProperty& property, const std::string& problem) {
    throw PiplError("PiPL property '" + FourCharText(property.key) + "' at byte " +
                    std::to_string(property.offset) + ": " + problem);
}

uint32_t LittleEndian(const std::vector<unsigned char>& data, std::size_t at, std::size_t width) {
    uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i) value |= uint32_t(data[at + i]) << (8 * i);
    return value;
}

uint32_t Word32(const PiplProperty& property) {
    if (property.data.size() != 4) Malformed(property, "expected 4 bytes");
    return LittleEndian(property.data, 0, 4);
}

uint16_t Word16(const PiplProperty& property) {
    if (property.data.size() != 2) Malformed(property, "expected 2 bytes");
    return static_cast<uint16_t>(LittleEndian(property.data, 0, 2));
}

// The major number comes first: the bytes 02 00 01 00 give 2.1.
PiplVersion Version(const PiplProperty& property) {
    if (property.data.size() != 4) Malformed(property, "expected two 16-bit values");
    return {static_cast<uint16_t>(LittleEndian(property.data, 0, 2)),
            static_cast<uint16_t>(LittleEndian(property.data, 2, 2))};
}

// A length byte, then that many characters.
std::string PascalString(const PiplProperty& property) {
    if (property.data.empty()) Malformed(property, "no length byte");
    const std::size_t length = property.data[0];
    // Bytes after the text are accepted, as the data may include padding: 02 'a' 'b' 00 gives
    // "ab". A length byte of 0 gives an empty string.
    if (1 + length > property.data.size()) Malformed(property, "text longer than its data");
    return std::string(property.data.begin() + 1, property.data.begin() + 1 + length);
}

// Characters up to a terminating zero that lies inside the data.
std::string CString(const PiplProperty& property) {
    const auto end = std::find(property.data.begin(), property.data.end(), 0);
    if (end == property.data.end()) Malformed(property, "text without a terminating zero");
    return std::string(property.data.begin(), end);
}

// Leaves the field empty when the key is absent. Later properties with the same key are not
// decoded, so a malformed duplicate raises no error. Vendor and id play no part in the match.
template <typename Value, typename Decode>
void DecodeFirst(const Pipl& pipl, const char (&key)[5], std::optional<Value>& field,
                 Decode decode) {
    if (const PiplProperty* property = pipl.Find(FourCharCode(key))) field = decode(*property);
}

}  // namespace

std::string FourCharText(uint32_t code) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((code >> shift) & 0xFF);
        // Bytes from 0x80 up become '?' whether char is signed or not: they are either negative,
        // and below 0x20, or above 0x7F.
        text += (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    return text;
}

// The pointer refers to an element of properties and becomes invalid when that vector grows or is
// destroyed.
const PiplProperty* Pipl::Find(uint32_t key) const {
    const auto found = std::find_if(properties.begin(), properties.end(),
                                    [key](const PiplProperty& p) { return p.key == key; });
    return found == properties.end() ? nullptr : &*found;
}

Pipl DecodePipl(const std::vector<unsigned char>& bytes) {
    Reader reader(bytes);
    Pipl pipl;
    pipl.reserved = static_cast<uint16_t>(reader.Read(2, "the header"));
    pipl.listVersion = reader.Read(4, "the header");
    const uint32_t count = reader.Read(4, "the header");
    // The count is not used to reserve memory, so one that is too large simply fails at the first
    // property header that does not fit.
    for (uint32_t i = 0; i < count; ++i) {
        PiplProperty property;
        property.offset = reader.offset();
        property.vendor = reader.Read(4, "a property header");
        property.key = reader.Read(4, "a property header");
        property.id = reader.Read(4, "a property header");
        property.length = reader.Read(4, "a property header");
        // Take checks the stored length before allocating. The skip that follows is 3 bytes for
        // length 5 and none for length 8.
        property.data = reader.Take(property.length, "a property's data");
        // Padding the length does not count; a list may end without the last property's.
        reader.Skip((4 - property.length % 4) % 4);
        pipl.properties.push_back(std::move(property));
    }
    // Leftover bytes are counted, not treated as an error.
    pipl.trailingBytes = reader.remaining();

    // These lookups search pipl.properties, so they have to follow the loop.
    DecodeFirst(pipl, "kind", pipl.kind, Word32);
    DecodeFirst(pipl, "name", pipl.name, PascalString);
    DecodeFirst(pipl, "catg", pipl.category, PascalString);
    DecodeFirst(pipl, "8664", pipl.entryPointX64Windows, CString);
    DecodeFirst(pipl, "ePVR", pipl.propertyListVersion, Version);
    DecodeFirst(pipl, "eSVR", pipl.interfaceVersion, Version);
    DecodeFirst(pipl, "eVER", pipl.effectVersion, Word32);
    DecodeFirst(pipl, "eINF", pipl.infoFlags, Word16);
    DecodeFirst(pipl, "eGLO", pipl.outFlags, Word32);
    DecodeFirst(pipl, "eGL2", pipl.outFlags2, Word32);
    DecodeFirst(pipl, "eMNA", pipl.matchName, PascalString);
    DecodeFirst(pipl, "aeFL", pipl.reservedInfo, Word32);
    DecodeFirst(pipl, "eURL", pipl.supportUrl, PascalString);
    return pipl;
}

}  // namespace afterglaze::refhost
