#include "cli/tool_library.h"

#include <dlfcn.h>

#include <filesystem>

#include "cli/cli_error.h"

namespace afterglaze::cli {

const void* LoadToolLibrary(const char* file, const char* entry, int version,
                            const std::string& without) {
    auto fail = [&](const std::string& reason) {
        return CliError(std::string(file) + " cannot be loaded, so " + without + " (" + reason +
                        ")");
    };
    // Only ever the file beside the tool: never a name the system loader would look up in its
    // search path, the environment's or the current folder.
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) throw fail("the tool's own folder is unknown: " + ec.message());
    const std::filesystem::path path = self.parent_path() / file;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        throw fail(reason ? reason : path.string() + ": the system loader gave no reason");
    }
    using Entry = const void* (*)();
    const auto function = reinterpret_cast<Entry>(dlsym(handle, entry));
    if (!function) throw fail(path.string() + " has no " + entry);
    const void* table = function();
    // Every table starts with its version, an int.
    const int found = table ? *static_cast<const int*>(table) : 0;
    if (found != version) {
        throw fail(path.string() + " is version " + std::to_string(found) + ", not " +
                   std::to_string(version) + " as this afterglaze is");
    }
    return table;
}

}  // namespace afterglaze::cli
