/*
 * Compares a PiPL byte for byte with a fixed table of properties and returns a line of text for
 * each difference. Expected builds the table, and a Reader walks the bytes once, in the table's
 * order. Differing values are noted and the walk goes on, but bytes that run out end it, because
 * the Reader's reading methods do no bounds checks of their own.
 */
#include "tests/common/pipl_check.h"

#include <cstdio>

namespace afterglaze::testing {
namespace {

struct ExpectedProperty {
    std::string key;   // as written in the documentation, e.g. "kind"
    uint32_t length;   // the length field
    std::string data;  // the data bytes, padding included
};

// Length byte, text, then zeros up to a multiple of 4: ten letters take 1 + 10 + 1 = 12 bytes.
std::string Pascal(std::string_view text) {
    std::string data(1, char(text.size()));
    data += text;
    while (data.size() % 4 != 0) data += '\0';
    return data;
}

std::string Bytes(std::initializer_list<uint8_t> bytes) {
    return std::string(bytes.begin(), bytes.end());
}

std::vector<ExpectedProperty> Expected(std::string_view supportUrl) {
    const std::string url = Pascal(supportUrl);
    // Order matters, since properties are compared by position. The length field may be smaller
    // than the data: eINF declares 2 but occupies 4 with padding. The name literals are split
    // after \x0a because the A that follows is a hex digit and would join the escape; the explicit
    // 12 keeps the embedded zeros.
    return {
        {"kind", 4, "TKFe"},
        {"name", 12,
         std::string("\x0a"
                     "Afterglaze\0",
                     12)},
        {"catg", 52,
         std::string("\x32") + "$$$/MediaCore/FiltersAndEffects/Category/Time=Time" + '\0'},
        {"8664", 12, std::string("MainEntry\0\0\0", 12)},
        {"ePVR", 4, Bytes({2, 0, 0, 0})},
        {"eSVR", 4, Bytes({13, 0, 28, 0})},
        {"eVER", 4, Bytes({0x00, 0x06, 0x0C, 0x00})},
        {"eINF", 2, Bytes({0, 0, 0, 0})},
        {"eGLO", 4, Bytes({0x14, 0x00, 0x20, 0x06})},
        {"eGL2", 4, Bytes({0, 0, 0, 0})},
        {"eMNA", 12,
         std::string("\x0a"
                     "Afterglaze\0",
                     12)},
        {"aeFL", 4, Bytes({0, 0, 0, 0})},
        {"eURL", uint32_t(url.size()), url},
    };
}

class Reader {
  public:
    explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    // Call this before Le, Code or Take. As long as that is done, offset_ never passes the size
    // and the subtraction cannot wrap.
    bool Has(size_t count) const { return bytes_.size() - offset_ >= count; }
    size_t Offset() const { return offset_; }
    uint32_t Le(int width) {
        uint32_t value = 0;
        // Lowest byte first: 13, 0, 28, 0 reads as 13 + 28 * 65536 = 1835021.
        for (int i = 0; i < width; ++i) value |= uint32_t(bytes_[offset_ + i]) << (8 * i);
        offset_ += width;
        return value;
    }
    // A four-character code stored as a little-endian integer: its letters come reversed.
    std::string Code() {
        std::string code(4, ' ');
        // Fills from the back, so the stored bytes MIB8 become 8BIM.
        for (int i = 3; i >= 0; --i) code[i] = char(bytes_[offset_++]);
        return code;
    }
    std::string Take(size_t count) {
        std::string data(bytes_.begin() + offset_, bytes_.begin() + offset_ + count);
        offset_ += count;
        return data;
    }

  private:
    std::span<const uint8_t> bytes_;
    size_t offset_ = 0;
};

std::string Hex(const std::string& data) {
    std::string text;
    char byte[4];
    // Unsigned, so that bytes from 0x80 up are not sign-extended and still print as two digits.
    for (unsigned char c : data) {
        std::snprintf(byte, sizeof byte, "%02x ", c);
        text += byte;
    }
    return text;
}

}  // namespace

std::vector<std::string> CheckAfterglazePipl(std::span<const uint8_t> bytes,
                                             std::string_view supportUrl) {
    std::vector<std::string> problems;
    const auto expected = Expected(supportUrl);
    Reader reader(bytes);
    // The header is 2 + 4 + 4 bytes; with fewer, the three reads below would run past the end.
    if (!reader.Has(10)) return {"shorter than the 10-byte header"};
    if (uint32_t reserved = reader.Le(2); reserved != 1)
        problems.push_back("reserved word is " + std::to_string(reserved));
    if (uint32_t version = reader.Le(4); version != 0)
        problems.push_back("list version is " + std::to_string(version));
    if (uint32_t count = reader.Le(4); count != expected.size())
        problems.push_back("property count is " + std::to_string(count));

    // Alignment is measured from here, because the 10-byte header itself is not a multiple of 4.
    const size_t firstProperty = reader.Offset();
    for (const ExpectedProperty& property : expected) {
        const std::string where = "property " + property.key + ": ";
        if ((reader.Offset() - firstProperty) % 4 != 0)
            problems.push_back(where + "not on a 4-byte boundary");
        // Vendor, key, id and length take 4 bytes each, hence 16 before the data.
        if (!reader.Has(16 + property.data.size())) {
            problems.push_back(where + "missing or truncated");
            return problems;
        }
        if (std::string vendor = reader.Code(); vendor != "8BIM")
            problems.push_back(where + "vendor " + vendor);
        if (std::string key = reader.Code(); key != property.key)
            problems.push_back(where + "key is " + key);
        if (uint32_t id = reader.Le(4); id != 0)
            problems.push_back(where + "id " + std::to_string(id));
        if (uint32_t length = reader.Le(4); length != property.length)
            problems.push_back(where + "length " + std::to_string(length) + ", expected " +
                               std::to_string(property.length));
        // Advances by the expected size, not the length just read, so one wrong length field does
        // not shift every later property.
        if (std::string data = reader.Take(property.data.size()); data != property.data)
            problems.push_back(where + "data " + Hex(data) + "expected " + Hex(property.data));
    }
    if (reader.Has(1))
        problems.push_back(std::to_string(bytes.size() - reader.Offset()) +
                           " bytes after the last property");
    return problems;
}

}  // namespace afterglaze::testing
