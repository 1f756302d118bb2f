/*
 * Looks up a section by name in an ELF file held in memory and returns a copy of its bytes. The
 * path runs from the header to the section table, then to the name table and the matching section,
 * and each range is checked against the file size before it is read. A malformed structure throws,
 * while a name that is not found gives nullopt.
 */
#include "reference_host/elf_section.h"

#include <elf.h>

#include <cstring>
#include <string>

#include "reference_host/host_error.h"

namespace afterglaze::refhost {
namespace {

// A copy of the record at offset, which must lie wholly inside the file.
template <typename Record>
Record RecordAt(const std::vector<unsigned char>& file, uint64_t offset, const char* what) {
    // The offset is tested first because the subtraction is unsigned: in a 100-byte file, offset
    // 120 is refused before 100 - 120 can wrap to a huge value.
    if (offset > file.size() || file.size() - offset < sizeof(Record)) {
        throw HostError(std::string("ELF file too short for its ") + what);
    }
    Record record;
    // Copied instead of cast, since the offset comes from the file and need not be aligned for the
    // record.
    std::memcpy(&record, file.data() + offset, sizeof record);
    return record;
}

bool InsideFile(const std::vector<unsigned char>& file, uint64_t offset, uint64_t size) {
    // Comparing with the remaining bytes avoids offset + size, which could overflow. In a 100-byte
    // file, offset 60 with size 40 just fits and size 41 does not.
    return offset <= file.size() && size <= file.size() - offset;
}

}  // namespace

std::optional<std::vector<unsigned char>> ReadElfSection(const std::vector<unsigned char>& file,
                                                         std::string_view name) {
    const auto header = RecordAt<Elf64_Ehdr>(file, 0, "header");
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB) {
        throw HostError("not a 64-bit little-endian ELF file");
    }
    // The table is walked in steps of sizeof(Elf64_Shdr), so any other entry size would misplace
    // every entry after the first.
    if (header.e_shentsize != sizeof(Elf64_Shdr)) throw HostError("unexpected ELF section size");
    // Checked whole first, so that no offset into the table can wrap around.
    if (!InsideFile(file, header.e_shoff, uint64_t{header.e_shnum} * sizeof(Elf64_Shdr))) {
        throw HostError("ELF section table runs past the end of the file");
    }

    auto section = [&](uint64_t index) {
        return RecordAt<Elf64_Shdr>(file, header.e_shoff + index * sizeof(Elf64_Shdr),
                                    "section table");
    };
    // With no sections at all this holds for any index, so such a file throws here rather than
    // returning nullopt.
    if (header.e_shstrndx >= header.e_shnum) throw HostError("ELF file without section names");
    const Elf64_Shdr names = section(header.e_shstrndx);
    if (!InsideFile(file, names.sh_offset, names.sh_size)) {
        throw HostError("ELF section names run past the end of the file");
    }
    const std::string_view table(reinterpret_cast<const char*>(file.data()) + names.sh_offset,
                                 names.sh_size);

    for (uint64_t index = 0; index < header.e_shnum; ++index) {
        const Elf64_Shdr candidate = section(index);
        if (candidate.sh_name >= table.size()) continue;
        // The name ends at the next zero byte: one starting at 7 with its zero at 12 has length 5.
        // If there is no zero, the huge length is cut by substr to the end of the table.
        const std::string_view candidateName = table.substr(
            candidate.sh_name, table.find('\0', candidate.sh_name) - candidate.sh_name);
        if (candidateName != name) continue;
        // A NOBITS section takes up no space in the file, so its offset and size do not describe
        // bytes that could be copied.
        if (candidate.sh_type == SHT_NOBITS ||
            !InsideFile(file, candidate.sh_offset, candidate.sh_size)) {
            throw HostError("ELF section " + std::string(name) + " has no bytes in the file");
        }
        const auto begin = file.begin() + static_cast<std::ptrdiff_t>(candidate.sh_offset);
        return std::vector<unsigned char>(begin,
                                          begin + static_cast<std::ptrdiff_t>(candidate.sh_size));
    }
    return std::nullopt;
}

}  // namespace afterglaze::refhost
