// The PiPL as a host reads it: the decoder over hand-built lists, the ELF section reader over
// damaged files, and the native module's PiPL end to end.
#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "reference_host/effect_module.h"
#include "reference_host/elf_section.h"
#include "reference_host/pipl_decoder.h"

namespace {

using namespace afterglaze::refhost;

// The macro has to be defined by the build as a string literal holding the path of the module
// under test.
const char kModulePath[] = AFTERGLAZE_MODULE_PATH;

// Writes PiPL bytes by hand, little-endian, for the decoder to read back.
class PiplBytes {
  public:
    // Writes the ten-byte list header: a 16-bit 1, which the decoder returns as reserved, a 32-bit
    // zero and the property count. The count is not checked against the properties added later, so
    // a test can make it disagree with them.
    explicit PiplBytes(uint32_t count) {
        Put(1, 2);
        Put(0, 4);
        Put(count, 4);
    }
    // Appends a 16-byte property header (vendor, key, a zero word, length) and then the data.
    // Taking the key as a five-char array limits it to four letters plus terminator at compile
    // time. A length of zero or more replaces the real size, which lets a test claim data that is
    // not there. Returns the builder so that calls can be chained.
    PiplBytes& Property(const char (&key)[5], const std::vector<unsigned char>& data,
                        int64_t length = -1, bool pad = true) {
        Put(FourCharCode("8BIM"), 4);
        Put(FourCharCode(key), 4);
        Put(0, 4);
        Put(length < 0 ? uint32_t(data.size()) : uint32_t(length), 4);
        bytes.insert(bytes.end(), data.begin(), data.end());
        // Pads by the size of the data, not by the position in the list: 5 bytes get three zeros,
        // 4 get none. The length written above leaves the padding out.
        for (std::size_t i = data.size(); pad && i % 4 != 0; ++i) bytes.push_back(0);
        return *this;
    }
    std::vector<unsigned char> bytes;

  private:
    // Low byte first: 13 in two bytes becomes 13, 0. Four-letter codes keep their first letter in
    // the top byte, so they come out reversed, "8BIM" as M, I, B, 8.
    void Put(uint32_t value, int width) {
        for (int i = 0; i < width; ++i)
            bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
    }
};

// Length byte, text, then zeros up to padTo: "Glow" with padTo 8 gives 4, G, l, o, w, 0, 0, 0. A
// padTo smaller than the text needs has no effect. The length is a single byte, so the text must
// not exceed 255 characters.
std::vector<unsigned char> Pascal(const std::string& text, std::size_t padTo = 0) {
    std::vector<unsigned char> data(std::max(1 + text.size(), padTo), 0);
    data[0] = static_cast<unsigned char>(text.size());
    std::copy(text.begin(), text.end(), data.begin() + 1);
    return data;
}

std::vector<unsigned char> Bytes(std::initializer_list<int> values) {
    return std::vector<unsigned char>(values.begin(), values.end());
}

TEST(PiplDecoder, DecodesEachKindOfProperty) {
    PiplBytes pipl(7);
    pipl.Property("kind", Bytes({'T', 'K', 'F', 'e'}))  // 'eFKT', stored reversed
        .Property("name", Pascal("Glow", 8))
        .Property("8664", Bytes({'M', 'a', 'i', 'n', 0, 0, 0, 0}))
        .Property("eSVR", Bytes({13, 0, 28, 0}))
        .Property("eINF", Bytes({0x34, 0x12}))  // length 2, two padding bytes not counted
        .Property("eGLO", Bytes({0x14, 0x00, 0x20, 0x06}))
        .Property("eURL", Pascal("x.org"), -1, false);  // the list may end without padding

    const Pipl decoded = DecodePipl(pipl.bytes);

    EXPECT_EQ(decoded.reserved, 1);
    ASSERT_EQ(decoded.properties.size(), 7u);
    EXPECT_EQ(decoded.properties[4].length, 2u);
    // The 16-byte header plus two data bytes and two of padding: the decoder has to step over the
    // padding although the stored length is 2.
    EXPECT_EQ(decoded.properties[5].offset, decoded.properties[4].offset + 16 + 4);
    EXPECT_EQ(decoded.kind, kPiplKindEffect);
    EXPECT_EQ(decoded.name, "Glow");
    EXPECT_EQ(decoded.entryPointX64Windows, "Main");
    ASSERT_TRUE(decoded.interfaceVersion);
    EXPECT_EQ(decoded.interfaceVersion->major, 13);
    EXPECT_EQ(decoded.interfaceVersion->minor, 28);
    EXPECT_EQ(decoded.infoFlags, 0x1234);
    // The bytes 14 00 20 06 read with the lowest first.
    EXPECT_EQ(decoded.outFlags, 0x06200014u);
    EXPECT_EQ(decoded.supportUrl, "x.org");
    EXPECT_FALSE(decoded.category);
    EXPECT_EQ(decoded.trailingBytes, 0u);
}

TEST(PiplDecoder, KeepsUnknownPropertiesAndCountsTrailingBytes) {
    PiplBytes pipl(1);
    pipl.Property("zzzz", Bytes({1, 2, 3}));
    // Three data bytes already got one byte of padding from Property, so these two lie beyond the
    // list; counting the padding too would give 3.
    pipl.bytes.push_back(0);
    pipl.bytes.push_back(0);

    const Pipl decoded = DecodePipl(pipl.bytes);

    ASSERT_NE(decoded.Find(FourCharCode("zzzz")), nullptr);
    EXPECT_EQ(decoded.Find(FourCharCode("zzzz"))->data, Bytes({1, 2, 3}));
    EXPECT_EQ(decoded.trailingBytes, 2u);
}

struct Malformed {
    const char* name;
    std::vector<unsigned char> bytes;
    const char* message;
};

// Each row stops the decoder at a different check: 5 of the 10 header bytes, a count of 2 with one
// property, a length of 400 over 5 bytes, a text length of 9 with 3 bytes after it, and so on. The
// bytes are copied into the row while the temporary builder is still alive.
std::vector<Malformed> MalformedLists() {
    return {
        {"TruncatedHeader", Bytes({1, 0, 0, 0, 0}), "inside the header"},
        {"FewerPropertiesThanCounted", PiplBytes(2).Property("kind", Bytes({1, 2, 3, 4})).bytes,
         "inside a property header"},
        {"DataPastTheEnd", PiplBytes(1).Property("name", Pascal("Glow"), 400).bytes,
         "inside a property's data"},
        {"PascalLongerThanItsData", PiplBytes(1).Property("name", Bytes({9, 'a', 'b', 0})).bytes,
         "text longer than its data"},
        {"PascalWithoutLengthByte", PiplBytes(1).Property("eMNA", {}).bytes, "no length byte"},
        {"CStringWithoutTerminator",
         PiplBytes(1).Property("8664", Bytes({'M', 'a', 'i', 'n'})).bytes,
         "without a terminating zero"},
        {"KindOfTheWrongWidth", PiplBytes(1).Property("kind", Bytes({1, 2})).bytes,
         "expected 4 bytes"},
        {"VersionOfTheWrongWidth", PiplBytes(1).Property("ePVR", Bytes({2, 0})).bytes,
         "two 16-bit values"},
    };
}

class MalformedPiplTest : public testing::TestWithParam<Malformed> {};

TEST_P(MalformedPiplTest, IsRefusedWithTheProblemAndItsPlace) {
    try {
        DecodePipl(GetParam().bytes);
        FAIL() << "decoded";
    } catch (const PiplError& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().message), std::string::npos)
            << error.what();
        // The message must also give the place as a byte position, whatever the problem was.
        EXPECT_NE(std::string(error.what()).find("byte"), std::string::npos) << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Lists, MalformedPiplTest, testing::ValuesIn(MalformedLists()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FourCharText, ShowsTheLettersAndMasksTheRest) {
    EXPECT_EQ(FourCharText(FourCharCode("eFKT")), "eFKT");
    // 0x41, 0x42 and 0x43 are A, B and C; the zero byte has no printable form and shows as a
    // question mark.
    EXPECT_EQ(FourCharText(0x41004243), "A?BC");
}

// A file that cannot be opened gives an empty vector rather than an error, so callers check the
// size before they use the bytes.
std::vector<unsigned char> ModuleFile() {
    std::ifstream in(kModulePath, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)),
                                      std::istreambuf_iterator<char>());
}

TEST(ElfSection, FindsANamedSectionAndReportsAMissingOne) {
    const std::vector<unsigned char> file = ModuleFile();
    ASSERT_GT(file.size(), sizeof(Elf64_Ehdr));
    const auto pipl = ReadElfSection(file, ".pipl");
    ASSERT_TRUE(pipl);
    EXPECT_EQ((*pipl)[0], 1);  // the reserved word
    // An absent section in a sound file is an empty result, not an exception; damaged files throw
    // instead, as DamagedElfTest expects.
    EXPECT_FALSE(ReadElfSection(file, ".no_such_section"));
}

struct Damage {
    const char* name;
    void (*apply)(std::vector<unsigned char>& file);
};

// The reference points into the vector's own buffer, so it must not be kept across a resize, and
// the file must hold at least a whole ELF header.
Elf64_Ehdr& Header(std::vector<unsigned char>& file) {
    return *reinterpret_cast<Elf64_Ehdr*>(file.data());
}

// The table 8 bytes before the end starts inside the file but has no room for one 64-byte section
// header. The overflowing offset is 2^64 - 17: adding 64 wraps to 47, so a check that sums offset
// and size would pass it. Valid section indices end at e_shnum - 1, which makes e_shnum itself the
// first bad one.
const Damage kDamages[] = {
    {"NotElf", [](std::vector<unsigned char>& file) { file[1] = 'X'; }},
    {"ThirtyTwoBit", [](std::vector<unsigned char>& file) { file[EI_CLASS] = ELFCLASS32; }},
    {"TruncatedHeader", [](std::vector<unsigned char>& file) { file.resize(20); }},
    {"SectionTablePastTheEnd",
     [](std::vector<unsigned char>& file) { Header(file).e_shoff = file.size() - 8; }},
    {"SectionTableOffsetOverflows",
     [](std::vector<unsigned char>& file) { Header(file).e_shoff = ~uint64_t{0} - 16; }},
    {"NoSectionNames",
     [](std::vector<unsigned char>& file) { Header(file).e_shstrndx = Header(file).e_shnum; }},
    {"TruncatedFile", [](std::vector<unsigned char>& file) { file.resize(file.size() / 2); }},
};

class DamagedElfTest : public testing::TestWithParam<Damage> {};

TEST_P(DamagedElfTest, IsRefusedWithoutReadingOutsideTheFile) {
    std::vector<unsigned char> file = ModuleFile();
    // Guards the damage functions, which write through Header or to fixed positions without
    // checking the size themselves.
    ASSERT_GT(file.size(), sizeof(Elf64_Ehdr));
    GetParam().apply(file);
    file.shrink_to_fit();  // so that a read past the end meets the sanitizers
    EXPECT_THROW(ReadElfSection(file, ".pipl"), HostError);
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedElfTest, testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ModulePipl, DescribesTheEffectInThirteenProperties) {
    const EffectModule module(kModulePath);
    const Pipl& pipl = module.pipl();

    ASSERT_EQ(pipl.properties.size(), 13u);
    for (const PiplProperty& property : pipl.properties) {
        EXPECT_EQ(property.vendor, FourCharCode("8BIM"));
        // With 16-byte headers and padded data, properties keep the remainder 2 that the first one
        // has. A 6-byte datum left unpadded would move the next property to a remainder of 0.
        EXPECT_EQ(property.offset % 4, 2u)
            << FourCharText(property.key);  // after the 10-byte header
    }
    EXPECT_EQ(pipl.trailingBytes, 0u);
    EXPECT_EQ(pipl.kind, kPiplKindEffect);
    EXPECT_EQ(pipl.name, "Afterglaze");
    EXPECT_EQ(pipl.matchName, "Afterglaze");
    EXPECT_EQ(pipl.category, "$$$/MediaCore/FiltersAndEffects/Category/Time=Time");
    EXPECT_EQ(pipl.entryPointX64Windows, "MainEntry");
    // Both must be present before the lines below dereference them, so this is an ASSERT and not
    // an EXPECT.
    ASSERT_TRUE(pipl.propertyListVersion && pipl.interfaceVersion);
    EXPECT_EQ(pipl.propertyListVersion->major, 2);
    EXPECT_EQ(pipl.propertyListVersion->minor, 0);
    EXPECT_EQ(pipl.interfaceVersion->major, 13);
    EXPECT_EQ(pipl.interfaceVersion->minor, 28);
    EXPECT_EQ(pipl.effectVersion, 0x000C0600u);
    EXPECT_EQ(pipl.infoFlags, 0);
    EXPECT_EQ(pipl.outFlags, 0x06200014u);
    EXPECT_EQ(pipl.outFlags2, 0u);
    EXPECT_EQ(pipl.reservedInfo, 0u);
    EXPECT_TRUE(pipl.supportUrl && !pipl.supportUrl->empty());
    EXPECT_NE(module.mainEntry(), nullptr);
    EXPECT_NE(module.registrationEntry(), nullptr);
}

// Loading happens in the constructor, so a failure arrives as an exception and no half-loaded
// module is left to test.
TEST(ModuleLoading, AMissingModuleIsReportedWithItsPath) {
    try {
        EffectModule module("no/such/Afterglaze.so");
        FAIL() << "loaded";
    } catch (const HostError& error) {
        EXPECT_NE(std::string(error.what()).find("no/such/Afterglaze.so"), std::string::npos);
    }
}

}  // namespace
