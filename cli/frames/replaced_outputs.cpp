#include "cli/frames/replaced_outputs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/cli_error.h"
#include "cli/frames/atomic_write.h"
#include "cli/interrupts.h"

namespace afterglaze::cli {
namespace {

[[noreturn]] void ThrowCannotWrite(const std::string& target, int error) {
    throw CliError(target + ": cannot be written: " + std::strerror(error));
}

// Where the file system takes no hard link (FAT, some network shares, or a file of another
// user where links to it are protected), the old file is renamed aside instead: the final name
// is then empty for the moment between the two renames, but nothing is lost.
bool LinkRefused(int error) {
    return error == EPERM || error == EOPNOTSUPP || error == ENOTSUP || error == EMLINK ||
           error == ENOSYS || error == EACCES;
}

}  // namespace

ReplacedOutputs::ReplacedOutputs(size_t files, size_t longestName) {
    entries_.reserve(files);
    // Each name, its kept-aside name (longer by the dot, the tag and the process id) and their
    // terminating nulls.
    names_.reserve(files * (2 * longestName + 32));
}

ReplacedOutputs::~ReplacedOutputs() {
    Restore();
}

void ReplacedOutputs::Commit(const std::string& temporary, const std::string& target) {
    std::lock_guard lock(mutex_);
    const size_t start = names_.size();
    names_ += target;
    names_ += '\0';
    const size_t keptAside = names_.size();
    AppendKeptAsidePath(target, names_);
    names_ += '\0';
    const char* kept = Name(keptAside);
    // Recorded before anything moves, so that nothing can fail once it has.
    entries_.push_back({start, keptAside, true});
    auto forget = [&] {
        entries_.pop_back();
        names_.resize(start);
    };

    bool replaced = true;
    bool renamedAside = false;
    if (::link(target.c_str(), kept) != 0) {
        const int error = errno;
        struct stat facts {};
        if (error == ENOENT) {
            replaced = false;
        } else if (error == EEXIST || ::lstat(kept, &facts) == 0) {
            // Left by an earlier run of the same process id that was killed: it may be the
            // only copy of a file, so it is not replaced.
            const std::string message = target + ": cannot be written: " + kept +
                                        " is in the way, kept aside by an earlier render that "
                                        "was cut short; restore or remove it";
            forget();
            throw CliError(message);
        } else if (!LinkRefused(error) || ::lstat(target.c_str(), &facts) != 0) {
            forget();
            ThrowCannotWrite(target, error);
        } else if (S_ISDIR(facts.st_mode)) {
            forget();
            ThrowCannotWrite(target, EISDIR);
        } else if (::rename(target.c_str(), kept) != 0) {
            const int renameError = errno;
            forget();
            ThrowCannotWrite(target, renameError);
        } else {
            renamedAside = true;
        }
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int error = errno;
        if (renamedAside) {
            ::rename(kept, target.c_str());
        } else if (replaced) {
            ::unlink(kept);
        }
        forget();
        ThrowCannotWrite(target, error);
    }
    entries_.back().replaced = replaced;
}

void ReplacedOutputs::Restore() noexcept {
    const SecondSignalWaits restoring;
    std::lock_guard lock(mutex_);
    for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry) {
        const char* target = Name(entry->target);
        if (entry->replaced) {
            ::rename(Name(entry->keptAside), target);
        } else {
            ::unlink(target);
        }
    }
    entries_.clear();
    names_.clear();
}

void ReplacedOutputs::Keep() noexcept {
    const SecondSignalWaits dropping;
    std::lock_guard lock(mutex_);
    for (const Entry& entry : entries_) {
        if (entry.replaced) ::unlink(Name(entry.keptAside));
    }
    entries_.clear();
    names_.clear();
}

std::vector<std::filesystem::path> ReplacedOutputs::Committed() const {
    std::lock_guard lock(mutex_);
    std::vector<std::filesystem::path> targets;
    for (const Entry& entry : entries_) targets.emplace_back(Name(entry.target));
    return targets;
}

void CommitReplacing(const std::filesystem::path& temporary, const std::filesystem::path& target,
                     ReplacedOutputs* replaced) {
    if (replaced) {
        replaced->Commit(temporary.native(), target.native());
        return;
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) ThrowCannotWrite(target.native(), errno);
}

}  // namespace afterglaze::cli
