/*
 * Turns the module name a user gave into a path, and turns away a path that is a folder or whose
 * first bytes are not those of this system's library format. Nothing is loaded here, so a file
 * that passes can still fail in the loader.
 */
#include "cli/module_file.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "cli/cli_error.h"
#include "cli/effect_runner.h"

namespace afterglaze::cli {

std::filesystem::path ModulePathFrom(const std::string& given) {
    if (given.empty()) return DefaultModulePath();
    // A path with a slash is opened as a file; the loader searches its library folders for
    // any other name.
    if (given.find('/') == std::string::npos) return std::filesystem::path(".") / given;
    return given;
}

void RefuseNonModuleFile(const std::filesystem::path& path) {
    // With an error code, a failed query counts as "not a folder" and the open below gives the
    // reason.
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        throw CliError(path.string() + ": is a folder, not an effect module");
    }
#ifdef _WIN32
    constexpr std::string_view kMagic = "MZ";
    constexpr const char* kKind = "a Windows DLL";
#else
    constexpr std::string_view kMagic =
        "\x7f"
        "ELF";
    constexpr const char* kKind = "a shared library";
#endif
    std::array<char, 4> head{};
    std::ifstream in(path, std::ios::binary);
    if (!in) throw CliError(path.string() + ": cannot be read: " + std::strerror(errno));
    in.read(head.data(), std::streamsize(kMagic.size()));
    // Comparing only the bytes read also refuses an empty or cut-off file, whose shorter view
    // cannot equal the magic.
    if (std::string_view(head.data(), size_t(in.gcount())) != kMagic) {
        throw CliError(path.string() + ": is not an effect module (not " + kKind + ")");
    }
}

}  // namespace afterglaze::cli
