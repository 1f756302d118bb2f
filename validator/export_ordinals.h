// Where the platform numbers a module's exports (Windows), whether MainEntry is ordinal 1 and
// PluginDataEntryFunction2 ordinal 2, as the host expects.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace afterglaze::validator {

// False where exports have no numbers.
bool PlatformHasExportOrdinals();

// What is wrong with the ordinals of a module that is loaded, or nothing.
std::optional<std::string> ExportOrdinalProblem(const std::filesystem::path& module);

}  // namespace afterglaze::validator
