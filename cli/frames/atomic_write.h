// Files appear under their final name only when complete: the content goes to a temporary file
// beside the target, which is renamed over it once written and closed. Given a ReplacedOutputs,
// the rename keeps the file it replaces aside, for a failed render to put back.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "cli/frames/replaced_outputs.h"

namespace afterglaze::cli {

// Calls write with the open temporary file. If write throws, or the file cannot be written,
// closed or renamed, the temporary file is removed and CliError (or write's own error) thrown.
void WriteFileAtomically(const std::filesystem::path& target,
                         const std::function<void(std::FILE*)>& write,
                         ReplacedOutputs* replaced = nullptr);

// The same for content already in memory, written without a stream; the temporary file's name
// is made in `temporary`, whose memory is reused, so that a frame loop allocates nothing.
void WriteBytesAtomically(const std::string& target, std::span<const uint8_t> bytes,
                          std::string& temporary, ReplacedOutputs* replaced = nullptr);

// The temporary name used for target: hidden, in the same directory, so the rename is atomic:
// dir/.NAME.tmpPID.EXT for dir/NAME.EXT, PID the tool's process id.
std::filesystem::path TemporaryPathFor(const std::filesystem::path& target);
void FormatTemporaryPath(std::string_view target, std::string& into);
// The name under which a render keeps the file it replaces at target: dir/.NAME.keptPID.EXT.
// Appended to `to`.
void AppendKeptAsidePath(std::string_view target, std::string& to);

}  // namespace afterglaze::cli
