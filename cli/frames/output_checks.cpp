/*
 * Checks a render's names and options and throws on the first problem found, looking at the file
 * system but writing nothing. Mistakes in what was typed raise UsageError; an output folder that
 * is absent, not a folder or not writable raises CliError. The checks share no state. The output's
 * name decides whether it is a still or a video, and CheckVideoOptions uses that to refuse options
 * belonging to the other kind.
 */
#include "cli/frames/output_checks.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "cli/cli_error.h"
#include "cli/frames/frame_io.h"
#include "cli/frames/sequence_name.h"
#include "cli/stills/still_format.h"
#include "cli/video/video_codecs.h"

namespace afterglaze::cli {
namespace {

// The tail shared by CheckOutputName's usage errors.
std::string Kinds() {
    return "name frames (out.%04d.png) or a file in a still format (" + StillExtensionList() +
           ") or a video (" + VideoExtensionList() + ")";
}

// "shot.PNG" gives ".png"; a name such as ".png" gives an empty string, since a leading dot starts
// no extension. The lambda takes unsigned char because std::tolower is undefined for negative
// values, which bytes outside ASCII can have.
std::string LowerExtension(const std::string& name) {
    std::string extension = std::filesystem::path(name).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension;
}

}  // namespace

void CheckInputName(const std::string& input) {
    if (input == "-") {
        throw UsageError("reading frames from standard input is not supported; name a file");
    }
}

void CheckOutputName(const std::string& output) {
    if (output == "-") {
        throw UsageError("-o -: writing to standard output is not supported; " + Kinds());
    }
    const std::string extension = LowerExtension(output);
    // Tested on its own so that the message does not quote an empty extension as an unknown kind.
    if (extension.empty()) throw UsageError(output + ": has no extension; " + Kinds());
    if (!StillFormatFor(output) && !IsVideoName(output)) {
        throw UsageError(output + ": unknown kind of output \"" + extension + "\"; " + Kinds());
    }
    // The folder as the frames' names have it: a number stands only in the file name.
    const std::filesystem::path folder = SequenceName(output).Directory();
    std::error_code ec;
    // Passing ec makes a failed lookup come back as a status instead of a filesystem_error, so the
    // user gets the CliError below.
    const auto status = std::filesystem::status(folder, ec);
    if (!std::filesystem::exists(status)) {
        throw CliError(output + ": the folder " + folder.string() + " does not exist");
    }
    if (!std::filesystem::is_directory(status)) {
        throw CliError(output + ": " + folder.string() + " is not a folder");
    }
    // Creating a file in a folder takes both write and search permission on it.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        throw CliError(output + ": the folder " + folder.string() +
                       " cannot be written: " + std::strerror(errno));
    }
}

void RefuseOutputOverInputFile(const std::string& input, const std::string& output) {
    if (SequenceName(input).IsSequence() || SequenceName(output).IsSequence()) return;
    std::error_code ec;
    // Resolved paths catch two spellings of one name, such as shots/../a.png and a.png, even
    // before the output exists. equivalent() catches two names of one existing file, such as hard
    // links, whose resolved paths differ.
    const bool same = std::filesystem::weakly_canonical(input, ec) ==
                          std::filesystem::weakly_canonical(output, ec) ||
                      std::filesystem::equivalent(input, output, ec);
    if (same) {
        throw UsageError(output + ": is an input frame; the output must not overwrite the input");
    }
}

std::optional<VideoEncoding> CheckVideoOptions(const RenderOptions& options) {
    if (IsVideoName(options.output)) {
        // Options for stills are refused before an encoding is chosen, so they are not silently
        // ignored.
        if (!options.compression.empty()) {
            throw UsageError(
                "--compression applies to still frames only; --codec and --quality "
                "choose a video's");
        }
        if (options.exrFloat) throw UsageError("--exr-float applies to OpenEXR output (.exr) only");
        return ChooseVideoEncoding(options.output, options.codec, options.quality, options.noAlpha);
    }
    // With both options given, --codec is the one reported, as it comes first.
    for (const auto& [given, option] :
         {std::pair{bool(options.codec), "--codec"}, {bool(options.quality), "--quality"}}) {
        if (given) throw UsageError(std::string(option) + " applies to a video output only");
    }
    // No encoding tells the caller that the output is not a video.
    return std::nullopt;
}

}  // namespace afterglaze::cli
