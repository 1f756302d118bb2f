/*
 * Writes a file so that its final name appears only once the content is complete. The caller's
 * callback fills a hidden temporary file, which is then flushed, closed and renamed to the target.
 * A failure on the way removes the temporary and leaves the target untouched.
 */
#include "cli/atomic_write.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "cli/cli_error.h"

namespace afterglaze::cli {

std::filesystem::path TemporaryPathFor(const std::filesystem::path& target) {
    // The extension stays last: ffmpeg picks its output format by it.
    std::string name = "." + target.stem().string() + ".tmp" + std::to_string(getpid()) +
                       target.extension().string();
    // Staying in the target's directory keeps the rename within one directory. With process id 42,
    // out/f.0001.png becomes out/.f.0001.tmp42.png.
    return target.parent_path() / name;
}

void WriteFileAtomically(const std::filesystem::path& target,
                         const std::function<void(std::FILE*)>& write) {
    const std::filesystem::path temporary = TemporaryPathFor(target);
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        throw CliError(target.string() + ": cannot be written: " + std::strerror(errno));
    }
    auto discard = [&] {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
    };
    try {
        write(file);
    } catch (...) {
        std::fclose(file);
        discard();
        throw;
    }
    bool written = std::fflush(file) == 0 && !std::ferror(file);
    // Saved at once, since fclose and the removal may overwrite errno before the message is built.
    int savedErrno = errno;
    if (std::fclose(file) != 0 && written) {
        written = false;
        savedErrno = errno;
    }
    if (!written) {
        discard();
        throw CliError(target.string() + ": cannot be written: " + std::strerror(savedErrno));
    }
    std::error_code ec;
    std::filesystem::rename(temporary, target, ec);
    if (ec) {
        discard();
        throw CliError(target.string() + ": cannot be written: " + ec.message());
    }
}

}  // namespace afterglaze::cli
