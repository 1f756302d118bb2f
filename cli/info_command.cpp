// afterglaze info: the module as a host sees it before and after its setup commands.
#include <cstdio>

#include "cli/cli_error.h"
#include "cli/commands.h"
#include "cli/module_file.h"
#include "cli/module_report.h"
#include "reference_host/reference_host.h"

namespace afterglaze::cli {

int RunInfo(const InfoOptions& options) {
    const std::filesystem::path path = ModulePathFrom(options.module);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) throw CliError(path.string() + ": no such module");
    RefuseNonModuleFile(path);
    std::string report;
    try {
        refhost::HostServices host;
        refhost::Effect effect(path, host);
        report = DescribeModule(effect);
    } catch (const refhost::HostError& error) {
        throw CliError(path.string() + ": " + error.what());
    }
    std::fputs(report.c_str(), stdout);
    return 0;
}

}  // namespace afterglaze::cli
