/*
 * Counts finished frames and prints the count with its rate and the time left. FrameDone feeds
 * Show, which holds lines back until the interval has passed, except for the last frame. lineOpen_
 * records that a terminal line still lacks its newline, which Message and Finish then supply.
 */
#include "cli/progress.h"

#include <cmath>

namespace afterglaze::cli {
namespace {

// Rounding comes before the split into fields, so 59.6 seconds gives "1:00" and not "0:60".
std::string FormatDuration(double seconds) {
    long whole = std::lround(seconds);
    char text[32];
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60,
                      whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    }
    return text;
}

double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

std::string FormatProgress(int done, int total, double elapsedSeconds) {
    std::string text = std::to_string(done) + "/" + std::to_string(total) + " frames";
    // Both divisions below need values above zero. With 10 of 40 frames done after 5 seconds, the
    // rate is 2.0 fps and the remaining 30 frames give "0:15 left".
    if (done > 0 && elapsedSeconds > 0) {
        const double fps = done / elapsedSeconds;
        char rate[32];
        std::snprintf(rate, sizeof rate, "  %.1f fps", fps);
        text += rate;
        text += "  " + FormatDuration((total - done) / fps) + " left";
    }
    return text;
}

// start_ calls clock_, so clock_ must stay declared before it in the class: members are
// initialised in that order.
ProgressReporter::ProgressReporter(std::FILE* out, int total, bool quiet, bool terminal,
                                   Clock clock)
    : out_(out),
      total_(total),
      quiet_(quiet),
      terminal_(terminal),
      clock_(clock ? std::move(clock) : Clock(SteadySeconds)),
      start_(clock_()),
      // The first line waits for a full interval, so its rate means something.
      lastShown_(start_) {}

void ProgressReporter::FrameDone() {
    ++done_;
    Show(done_ == total_);
}

void ProgressReporter::Show(bool force) {
    if (quiet_) return;
    const double now = clock_();
    const double interval = terminal_ ? 0.1 : 1.0;
    if (!force && now - lastShown_ < interval) return;
    lastShown_ = now;
    const std::string text = FormatProgress(done_, total_, now - start_);
    if (terminal_) {
        // Clear to the end of the line: the new text may be shorter than the old.
        std::fprintf(out_, "\r%s\x1b[K", text.c_str());
        lineOpen_ = true;
    } else {
        std::fprintf(out_, "%s\n", text.c_str());
    }
    std::fflush(out_);
}

void ProgressReporter::Message(const std::string& line) {
    // Ends the updating line first so that the message gets its own; the next Show draws the
    // progress again below it.
    if (lineOpen_) std::fputc('\n', out_);
    lineOpen_ = false;
    std::fprintf(out_, "%s\n", line.c_str());
    std::fflush(out_);
}

void ProgressReporter::Finish() {
    if (quiet_ || !lineOpen_) return;
    std::fputc('\n', out_);
    lineOpen_ = false;
    std::fflush(out_);
}

}  // namespace afterglaze::cli
