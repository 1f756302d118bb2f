/*
 * Checks a loaded module's export numbers by looking up each expected entry point by ordinal and
 * by name and comparing the addresses.
 */
#include <windows.h>

#include "validator/export_ordinals.h"

namespace afterglaze::validator {
namespace {

FARPROC Export(HMODULE module, LPCSTR nameOrOrdinal) {
    return GetProcAddress(module, nameOrOrdinal);
}

}  // namespace

bool PlatformHasExportOrdinals() {
    return true;
}

std::optional<std::string> ExportOrdinalProblem(const std::filesystem::path& module) {
    // By its file name, which does not depend on how the path that loaded it was spelled.
    HMODULE loaded = GetModuleHandleW(module.filename().wstring().c_str());
    if (loaded == nullptr) return "the module is not loaded";
    const struct {
        WORD ordinal;
        const char* name;
    } kExports[] = {{1, "MainEntry"}, {2, "PluginDataEntryFunction2"}};
    for (const auto& expected : kExports) {
        // MAKEINTRESOURCEA puts the number where a name pointer would go, and GetProcAddress takes
        // such a value as an ordinal.
        const FARPROC byOrdinal = Export(loaded, MAKEINTRESOURCEA(expected.ordinal));
        // Two failed lookups would compare equal, so a missing ordinal is tested on its own.
        if (byOrdinal == nullptr || byOrdinal != Export(loaded, expected.name)) {
            return std::string("ordinal ") + std::to_string(expected.ordinal) + " is not " +
                   expected.name;
        }
    }
    return std::nullopt;
}

}  // namespace afterglaze::validator
