// SIGINT, SIGTERM and SIGHUP during a render end it as a failure does: the handler only notes
// the signal and kills the registered ffmpeg children (both async-signal-safe), which unblocks
// any thread waiting on their pipes; the render loops poll Interrupted() and unwind, putting
// back the output as it was (replaced_outputs.h), and main exits with 128 + the signal. A
// second signal ends the tool at once, unless it comes while earlier files are put back.
#pragma once

#include <sys/types.h>

#include <atomic>

#include "cli/cli_error.h"

namespace afterglaze::cli {

// Thrown by ThrowIfInterrupted; main turns it (and any error after a signal) into the exit
// status 128 + signal.
class Interrupted : public CliError {
  public:
    explicit Interrupted(int signal);
    int signal() const { return signal_; }

  private:
    int signal_;
};

// While one exists, the three signals are caught instead of ending the tool.
class InterruptScope {
  public:
    InterruptScope();
    ~InterruptScope();
    InterruptScope(const InterruptScope&) = delete;
    InterruptScope& operator=(const InterruptScope&) = delete;
};

// While one exists, a second signal does not end the tool: putting back the files a render
// replaced is a few renames, and cut short it would leave them under hidden names.
class SecondSignalWaits {
  public:
    SecondSignalWaits();
    ~SecondSignalWaits();
    SecondSignalWaits(const SecondSignalWaits&) = delete;
    SecondSignalWaits& operator=(const SecondSignalWaits&) = delete;
};

// Set when a signal arrives, for loops that poll a flag (frame_pipeline.h's stop).
const std::atomic<bool>& InterruptFlag();

// The signal that arrived, or 0. Safe from any thread.
int InterruptSignal();
void ThrowIfInterrupted();

// Children the handler kills when a signal arrives; a process stays registered until reaped.
void RegisterChild(pid_t pid);
void UnregisterChild(pid_t pid);

}  // namespace afterglaze::cli
