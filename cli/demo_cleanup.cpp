/*
 * Deletes frame files two levels down, in the row folders of each depth folder, choosing them by
 * whether their names fit the frame pattern. Each folder is tried for removal after its contents,
 * so a row folder that goes can leave its depth folder empty in turn.
 */
#include "cli/demo_cleanup.h"

#include "cli/cli_error.h"
#include "cli/sequence_name.h"

namespace afterglaze::cli {
namespace {

// An error leaves the folder in place without a report.
void RemoveIfEmpty(const std::filesystem::path& folder) {
    std::error_code ec;
    if (std::filesystem::is_empty(folder, ec) && !ec) std::filesystem::remove(folder, ec);
}

}  // namespace

void RemoveDemoFrames(const std::filesystem::path& dir,
                      const std::vector<std::string>& depthFolders, const std::string& frameName) {
    const SequenceName frames(frameName);
    for (const std::string& depth : depthFolders) {
        const std::filesystem::path depthDir = dir / depth;
        std::error_code ec;
        if (!std::filesystem::is_directory(depthDir, ec)) continue;
        for (const auto& row : std::filesystem::directory_iterator(depthDir, ec)) {
            if (!row.is_directory(ec)) continue;
            for (const auto& file : std::filesystem::directory_iterator(row.path(), ec)) {
                // Both tests must pass: a folder with a frame's name is kept.
                if (!frames.FrameOf(file.path().filename().string()) || !file.is_regular_file(ec)) {
                    continue;
                }
                // A file that has already vanished sets no error and is not a failure.
                if (!std::filesystem::remove(file.path(), ec) && ec) {
                    throw CliError(file.path().string() + ": cannot remove this earlier demo " +
                                   "frame: " + ec.message());
                }
            }
            RemoveIfEmpty(row.path());
        }
        RemoveIfEmpty(depthDir);
    }
}

}  // namespace afterglaze::cli
