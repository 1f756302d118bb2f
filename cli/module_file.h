// Which file --module (or info's MODULE) names, and a plain answer when it is no module at all.
#pragma once

#include <filesystem>
#include <string>

namespace afterglaze::cli {

// `given` as a file: a name without a slash is in the current folder, never looked up the way
// the system loader looks up library names. Empty: the module beside the tool.
std::filesystem::path ModulePathFrom(const std::string& given);

// Throws CliError when `path`, which exists, is a folder or a file of another kind than a
// loadable library of this system.
void RefuseNonModuleFile(const std::filesystem::path& path);

}  // namespace afterglaze::cli
