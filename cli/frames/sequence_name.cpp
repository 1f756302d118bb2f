/*
 * Takes a file name pattern apart once, at construction, and from then on builds and recognises
 * names from the stored pieces without touching the disk. PathFor, FormatPath and FrameOf share
 * one formatting routine. FrameOf reads the digits out of a name and formats them again, so a name
 * counts only if formatting would produce it.
 */
#include "cli/frames/sequence_name.h"

#include <charconv>
#include <regex>
#include <utility>

#include "cli/cli_error.h"

namespace afterglaze::cli {
namespace {

// "%d", "%0Nd" or a run of hashes; "%%" stands for "%", as in printf.
const std::regex kPlaceholder(R"(%%|%(0?)([0-9]*)d|#+)");
const std::regex kNumberInDirectory(R"(%0?[0-9]*d|#)");

}  // namespace

SequenceName::SequenceName(const std::string& text) : text_(text) {
    const std::filesystem::path path(text);
    directory_ = path.parent_path();
    if (!directory_.empty()) directoryPrefix_ = (directory_ / "").string();
    const std::string name = path.filename().string();
    if (std::regex_search(directory_.string(), kNumberInDirectory)) {
        throw UsageError(text + ": a frame number can only stand in the file name");
    }
    std::string literal;  // the name so far, with "%%" read as "%"
    std::string rest = name;
    for (auto it = std::sregex_iterator(name.begin(), name.end(), kPlaceholder);
         it != std::sregex_iterator(); ++it) {
        const std::smatch& match = *it;
        literal += match.prefix().str();
        rest = match.suffix().str();
        if (match.str() == "%%") {
            literal += '%';
            continue;
        }
        if (hasNumber_) throw UsageError(text + ": more than one frame number in the name");
        hasNumber_ = true;
        // For "shot.%04d.png" this stores "shot." and empties literal, which then collects ".png"
        // for the suffix.
        prefix_ = std::exchange(literal, std::string());
        if (match.str()[0] == '#') {
            padding_ = int(match.length());
        } else if (match[2].length() > 0) {
            padding_ = std::stoi(match[2].str());
            // "%4d" is refused because printf would pad it with spaces, while the padding here is
            // zeros.
            if (match[1].length() == 0 || padding_ > 9) {
                throw UsageError(text +
                                 ": the frame number must be written %d or %0Nd (N up to 9)");
            }
        }
    }
    literal += rest;
    (hasNumber_ ? suffix_ : prefix_) = literal;
}

std::filesystem::path SequenceName::Directory() const {
    return directory_.empty() ? std::filesystem::path(".") : directory_;
}

void SequenceName::AppendFileName(int frame, std::string& to) const {
    to += prefix_;
    if (!hasNumber_) return;
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, frame).ptr;
    const int length = int(end - digits);
    // Padding is a minimum: with 4, frame 7 becomes "0007" and frame 12345 keeps its five digits.
    if (length < padding_) to.append(size_t(padding_ - length), '0');
    to.append(digits, end);
    to += suffix_;
}

std::string SequenceName::FileNameFor(int frame) const {
    std::string name;
    AppendFileName(frame, name);
    return name;
}

std::filesystem::path SequenceName::PathFor(int frame) const {
    std::string path;
    FormatPath(frame, path);
    return path;
}

void SequenceName::FormatPath(int frame, std::string& into) const {
    into.assign(directoryPrefix_);
    AppendFileName(frame, into);
}

std::optional<int> SequenceName::FrameOf(std::string_view fileName) const {
    if (!hasNumber_) return std::nullopt;
    // The size test demands at least one digit and stops prefix and suffix from overlapping:
    // "shot.png" both starts with "shot." and ends with ".png", and the subtraction below would
    // wrap around.
    if (fileName.size() <= prefix_.size() + suffix_.size() || !fileName.starts_with(prefix_) ||
        !fileName.ends_with(suffix_)) {
        return std::nullopt;
    }
    std::string_view digits =
        fileName.substr(prefix_.size(), fileName.size() - prefix_.size() - suffix_.size());
    // Nine digits fit an int, so stoi cannot overflow.
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    int frame = std::stoi(std::string(digits));
    // Rejects wrong padding: under "%04d", "shot.007.png" parses as 7 but formats as
    // "shot.0007.png".
    if (FileNameFor(frame) != fileName) return std::nullopt;
    return frame;
}

}  // namespace afterglaze::cli
