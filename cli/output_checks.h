// The checks of a render's input and output names made before anything is read, loaded or
// started, so that a mistake costs nothing and leaves nothing behind.
#pragma once

#include <string>

namespace afterglaze::cli {

// Throws UsageError for "-" (the tool reads and writes files, not standard streams).
void CheckInputName(const std::string& input);

// Throws UsageError for "-" and for a name the tool has no format for (PNG frames or file, or
// one of the video containers); CliError when the folder it goes into does not exist, is no
// folder or cannot be written.
void CheckOutputName(const std::string& output);

}  // namespace afterglaze::cli
