#include "cli/frames/atomic_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "cli/cli_error.h"

namespace afterglaze::cli {
namespace {

[[noreturn]] void ThrowCannotWrite(std::string_view target, int error) {
    throw CliError(std::string(target) + ": cannot be written: " + std::strerror(error));
}

// Writes all of bytes, going on after interruptions and short writes; false with errno set on
// failure.
bool WriteAll(int fd, std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes = bytes.subspan(size_t(written));
    }
    return true;
}

// dir/.NAME.<tag><pid>.EXT beside dir/NAME.EXT, appended to `to`. As std::filesystem::path
// splits a name: the directory, then the name's stem and extension (".name" is all stem). The
// extension stays last, so that the file still opens as what it is (ffmpeg picks its output
// format by it). The process id keeps the
// names of two runs apart.
void AppendHiddenSibling(std::string_view target, std::string_view tag, std::string& to) {
    const size_t slash = target.find_last_of('/');
    const size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    const std::string_view name = target.substr(nameStart);
    size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos || dot == 0 || name == "..") dot = name.size();
    char pid[24];
    const auto pidEnd = std::to_chars(pid, pid + sizeof pid, long(::getpid())).ptr;
    to += target.substr(0, nameStart);
    to += '.';
    to += name.substr(0, dot);
    to += '.';
    to += tag;
    to.append(pid, pidEnd);
    to += name.substr(dot);
}

}  // namespace

void FormatTemporaryPath(std::string_view target, std::string& into) {
    into.clear();
    AppendHiddenSibling(target, "tmp", into);
}

void AppendKeptAsidePath(std::string_view target, std::string& to) {
    AppendHiddenSibling(target, "kept", to);
}

std::filesystem::path TemporaryPathFor(const std::filesystem::path& target) {
    std::string path;
    FormatTemporaryPath(target.native(), path);
    return path;
}

void WriteFileAtomically(const std::filesystem::path& target,
                         const std::function<void(std::FILE*)>& write, ReplacedOutputs* replaced) {
    const std::filesystem::path temporary = TemporaryPathFor(target);
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) ThrowCannotWrite(target.native(), errno);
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
    int savedErrno = errno;
    if (std::fclose(file) != 0 && written) {
        written = false;
        savedErrno = errno;
    }
    if (!written) {
        discard();
        ThrowCannotWrite(target.native(), savedErrno);
    }
    try {
        CommitReplacing(temporary, target, replaced);
    } catch (...) {
        discard();
        throw;
    }
}

void WriteBytesAtomically(const std::string& target, std::span<const uint8_t> bytes,
                          std::string& temporary, ReplacedOutputs* replaced) {
    FormatTemporaryPath(target, temporary);
    // As fopen(..., "wb") creates a file.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) ThrowCannotWrite(target, errno);
    bool written = WriteAll(fd, bytes);
    int savedErrno = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        savedErrno = errno;
    }
    if (written && replaced) {
        try {
            replaced->Commit(temporary, target);
            return;
        } catch (...) {
            ::unlink(temporary.c_str());
            throw;
        }
    }
    if (written && ::rename(temporary.c_str(), target.c_str()) != 0) {
        written = false;
        savedErrno = errno;
    }
    if (!written) {
        ::unlink(temporary.c_str());
        ThrowCannotWrite(target, savedErrno);
    }
}

}  // namespace afterglaze::cli
