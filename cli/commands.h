// The tool's three commands. Each returns the process exit status; failures are thrown as
// CliError (or UsageError) and reported by main.
#pragma once

#include "cli/command_line.h"

namespace afterglaze::cli {

int RunRender(const RenderOptions& options);
int RunDemo(const DemoOptions& options);
int RunInfo(const InfoOptions& options);
int RunVersion(const VersionRequest& request);

}  // namespace afterglaze::cli
