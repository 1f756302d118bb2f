// A file name that stands for a numbered frame sequence, in the two spellings used in the
// field: printf style ("shot.%04d.png", "shot.%d.png") and hashes ("shot.####.png", one digit
// per hash). A name with neither is a single file. "%%" in the file name stands for "%".
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace afterglaze::cli {

class SequenceName {
  public:
    // Throws UsageError for a placeholder in a directory name, or more than one placeholder.
    explicit SequenceName(const std::string& text);

    bool IsSequence() const { return hasNumber_; }
    const std::string& text() const { return text_; }
    std::filesystem::path Directory() const;

    // The file of frame number `frame` (the pattern itself for a single file).
    std::filesystem::path PathFor(int frame) const;
    // The same path into `into`, whose memory is reused: a frame loop names files this way.
    void FormatPath(int frame, std::string& into) const;
    // The frame number a file name in Directory() stands for, if it matches exactly as PathFor
    // would write it.
    std::optional<int> FrameOf(std::string_view fileName) const;

  private:
    std::string FileNameFor(int frame) const;
    void AppendFileName(int frame, std::string& to) const;

    std::string text_;
    std::filesystem::path directory_;
    std::string directoryPrefix_;  // the directory with a separator after it, or empty
    std::string prefix_;           // file name before the number
    std::string suffix_;           // file name after it
    int padding_ = 0;              // minimum digits, zero-filled
    bool hasNumber_ = false;
};

}  // namespace afterglaze::cli
