/*
 * Reports that exports carry no numbers here, so no module has an ordinal problem.
 */
#include "validator/export_ordinals.h"

namespace afterglaze::validator {

bool PlatformHasExportOrdinals() {
    return false;
}

std::optional<std::string> ExportOrdinalProblem(const std::filesystem::path&) {
    return std::nullopt;
}

}  // namespace afterglaze::validator
