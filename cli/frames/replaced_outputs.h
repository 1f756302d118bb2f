// What a render has put under its outputs' final names, and what stood there before it. A file
// the render replaces is kept aside under a hidden name beside it until the render is done, so
// that a render that fails or is stopped puts every earlier file back as it was, and a render
// that completes drops them. The final name holds a complete file throughout: the old one is
// hard-linked aside first, then the new one renamed over it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace afterglaze::cli {

class ReplacedOutputs {
  public:
    // Room for `files` commits of names up to `longestName` bytes, taken once, so that a frame
    // loop commits without taking memory.
    ReplacedOutputs(size_t files, size_t longestName);
    // Restores, unless Keep was called.
    ~ReplacedOutputs();
    ReplacedOutputs(const ReplacedOutputs&) = delete;
    ReplacedOutputs& operator=(const ReplacedOutputs&) = delete;

    // Renames the complete file `temporary` over `target`, the file that stood at `target`
    // kept aside (FormatKeptAsidePath). Safe from several threads at once. Throws CliError
    // naming target, with target as it was; `temporary` is then the caller's to remove.
    void Commit(const std::string& temporary, const std::string& target);
    // After a failure or a stop: every committed target back to the file that stood there,
    // or removed where none did. The last commits are undone first.
    void Restore() noexcept;
    // The render is complete: the files kept aside are removed, the new ones stay.
    void Keep() noexcept;
    // The targets committed so far.
    std::vector<std::filesystem::path> Committed() const;

  private:
    struct Entry {
        size_t target;  // offsets into names_ of the null-terminated names
        size_t keptAside;
        bool replaced;  // a file stood at target and is kept aside
    };
    const char* Name(size_t at) const { return names_.data() + at; }

    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    std::string names_;  // the names of every entry, one after another
};

// Renames temporary over target: through `replaced` when given, else simply.
void CommitReplacing(const std::filesystem::path& temporary, const std::filesystem::path& target,
                     ReplacedOutputs* replaced);

}  // namespace afterglaze::cli
