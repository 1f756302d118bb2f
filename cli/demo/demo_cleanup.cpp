/*
 * Deletes a demo's files by walking depth folders, row folders and files, and matching names
 * against the frame pattern. Rows that lose a frame are remembered, and those names then pick the
 * stills to delete, so the frames have to go first. Folders are tried from the inside out, once
 * their contents have been dealt with.
 */
#include "cli/demo/demo_cleanup.h"

#include <set>

#include "cli/cli_error.h"
#include "cli/frames/sequence_name.h"

namespace afterglaze::cli {
namespace {

// Best effort: if the folder cannot be examined or removed, it stays and no error is raised.
void RemoveIfEmpty(const std::filesystem::path& folder) {
    std::error_code ec;
    if (std::filesystem::is_empty(folder, ec) && !ec) std::filesystem::remove(folder, ec);
}

void RemoveEarlierFile(const std::filesystem::path& path, const char* what) {
    std::error_code ec;
    // remove also returns false for a file that is already gone, but then sets no error; a real
    // failure alone throws.
    if (!std::filesystem::remove(path, ec) && ec) {
        throw CliError(path.string() + ": cannot remove this earlier demo " + what + ": " +
                       ec.message());
    }
}

}  // namespace

void RemoveDemoFrames(const std::filesystem::path& dir,
                      const std::vector<std::string>& depthFolders, const std::string& frameName,
                      const std::string& stillsFolder) {
    const SequenceName frames(frameName);
    std::set<std::string> rows;  // that held frames: a demo's stills are named after them
    for (const std::string& depth : depthFolders) {
        const std::filesystem::path depthDir = dir / depth;
        std::error_code ec;
        if (!std::filesystem::is_directory(depthDir, ec)) continue;
        for (const auto& row : std::filesystem::directory_iterator(depthDir, ec)) {
            if (!row.is_directory(ec)) continue;
            for (const auto& file : std::filesystem::directory_iterator(row.path(), ec)) {
                if (!frames.FrameOf(file.path().filename().string()) || !file.is_regular_file(ec)) {
                    continue;
                }
                RemoveEarlierFile(file.path(), "frame");
                // A set, because the same row usually turns up under more than one depth folder.
                rows.insert(row.path().filename().string());
            }
            RemoveIfEmpty(row.path());
        }
        RemoveIfEmpty(depthDir);
    }
    const std::filesystem::path stillsDir = dir / stillsFolder;
    std::error_code ec;
    // Without a stills folder there is nothing left to do.
    if (!std::filesystem::is_directory(stillsDir, ec)) return;
    for (const std::string& row : rows) {
        const std::filesystem::path still = stillsDir / (row + ".png");
        if (std::filesystem::is_regular_file(still, ec)) RemoveEarlierFile(still, "still");
    }
    RemoveIfEmpty(stillsDir);
}

}  // namespace afterglaze::cli
