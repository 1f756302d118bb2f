// afterglaze --version: the tool's own version, and the effect version the module reports at
// Global Setup, as a host shows it.
#include <cstdio>

#include "cli/cli_error.h"
#include "cli/commands.h"
#include "cli/module_file.h"
#include "cli/module_report.h"
#include "reference_host/reference_host.h"

namespace afterglaze::cli {

int RunVersion(const VersionRequest& request) {
    std::printf("afterglaze %s\n", AFTERGLAZE_TOOL_VERSION);
    const std::filesystem::path path = ModulePathFrom(request.module);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) throw CliError(path.string() + ": no such module");
    RefuseNonModuleFile(path);
    try {
        refhost::HostServices host;
        refhost::Effect effect(path, host);
        std::printf("effect version %s, from %s\n", DescribeVersion(effect.version()).c_str(),
                    path.string().c_str());
    } catch (const refhost::HostError& error) {
        throw CliError(path.string() + ": " + error.what());
    }
    return 0;
}

}  // namespace afterglaze::cli
