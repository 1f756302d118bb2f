/*
 * Runs a program found on the PATH, collects its whole standard output in a string and reports a
 * failed exit to the running gtest test. The other two functions build on that one, adding fixed
 * options or splitting the printed lines into a map.
 */
#include "tests/cli/video/ffmpeg_programs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>

#include "tests/cli/support/child_process.h"

namespace afterglaze::cli::testing {

std::string RunFfmpegProgram(const std::string& program, const std::vector<std::string>& args) {
    const auto found = FindInPath(program);
    if (!found) throw std::runtime_error(program + " is needed by these tests (Debian's ffmpeg)");
    ChildProcess process(*found, args, ChildProcess::Pipe::FromChild);
    std::string out;
    char buffer[65536];
    // Drained to end of file before Wait, since a child blocked on a full pipe would never exit.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, process.stream())) > 0;) {
        // Appended by count, as raw video holds zero bytes.
        out.append(buffer, n);
    }
    const bool ok = process.Wait();
    // Not fatal: the caller still gets whatever was printed, perhaps cut short or empty.
    EXPECT_TRUE(ok) << program << " failed: " << process.LastErrorLine();
    return out;
}

std::string RunFfmpeg(std::vector<std::string> args) {
    args.insert(args.begin(), {"-v", "error", "-nostdin", "-y"});
    return RunFfmpegProgram("ffmpeg", args);
}

std::map<std::string, std::string> ProbeStream(const std::filesystem::path& file,
                                               const std::string& stream,
                                               const std::string& entries) {
    const std::string out =
        RunFfmpegProgram("ffprobe", {"-v", "error", "-select_streams", stream, "-show_entries",
                                     entries, "-of", "default=noprint_wrappers=1", file.string()});
    std::map<std::string, std::string> fields;
    size_t start = 0;
    for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = out.substr(start, end - start);
        const size_t equals = line.find('=');
        // Split at the first equals sign, so "sample_aspect_ratio=32:27" gives "32:27"; a repeated
        // key keeps its last value.
        if (equals != std::string::npos) fields[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return fields;
}

}  // namespace afterglaze::cli::testing
