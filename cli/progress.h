// Progress of a render on stderr: frames done of the total, frames per second and the time
// left. On a terminal it is one line rewritten in place; into a file or pipe it is plain lines,
// at most about one a second, so logs stay short.
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

namespace afterglaze::cli {

// "12/48 frames  24.0 fps  0:01 left"; the rate and time left once a frame has taken time.
std::string FormatProgress(int done, int total, double elapsedSeconds);

class ProgressReporter {
  public:
    using Clock = std::function<double()>;  // seconds since any fixed point

    // Quiet reporters print nothing at all.
    ProgressReporter(std::FILE* out, int total, bool quiet, bool terminal, Clock clock = {});

    void FrameDone();
    // Ends the updating line on a terminal.
    void Finish();
    // A line that must not be garbled by the updating line, such as a warning.
    void Message(const std::string& line);

  private:
    void Show(bool force);

    std::FILE* out_;
    int total_;
    bool quiet_;
    bool terminal_;
    Clock clock_;
    double start_;
    double lastShown_;
    int done_ = 0;
    bool lineOpen_ = false;
};

}  // namespace afterglaze::cli
