#include "cli/interrupts.h"

#include <signal.h>
#include <string.h>

#include <array>
#include <atomic>
#include <string>

namespace afterglaze::cli {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<int> caught{0};
std::atomic<bool> stopping{false};
std::atomic<int> waitingScopes{0};  // SecondSignalWaits alive
std::atomic<int> deferred{0};       // a second signal that came while one was
// A render runs a decoder and an encoder; a few more slots cost nothing.
std::array<std::atomic<pid_t>, 8> children{};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free &&
                  std::atomic<bool>::is_always_lock_free,
              "the signal handler may touch lock-free atomics only");

extern "C" void OnSignal(int signal) {
    int expected = 0;
    if (!caught.compare_exchange_strong(expected, signal)) {
        // The second signal: the user insists, so the default action ends the tool now, or
        // once the files being put back are back.
        if (waitingScopes.load() > 0) {
            deferred.store(signal);
            return;
        }
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    stopping.store(true);
    for (auto& child : children) {
        const pid_t pid = child.load();
        if (pid > 0) ::kill(pid, SIGKILL);
    }
}

const char* SignalName(int signal) {
    switch (signal) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        case SIGHUP:
            return "SIGHUP";
    }
    return "a signal";
}

}  // namespace

Interrupted::Interrupted(int signal)
    : CliError(std::string("interrupted by ") + SignalName(signal) +
               "; the files this render wrote are removed"),
      signal_(signal) {}

InterruptScope::InterruptScope() {
    struct sigaction action;
    ::memset(&action, 0, sizeof action);
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a read or write blocked on a pipe returns, and the loop sees the signal.
    action.sa_flags = 0;
    for (int signal : kSignals) ::sigaction(signal, &action, nullptr);
}

InterruptScope::~InterruptScope() {
    for (int signal : kSignals) ::signal(signal, SIG_DFL);
}

SecondSignalWaits::SecondSignalWaits() {
    waitingScopes.fetch_add(1);
}

SecondSignalWaits::~SecondSignalWaits() {
    if (waitingScopes.fetch_sub(1) != 1) return;
    if (const int signal = deferred.exchange(0)) {
        ::signal(signal, SIG_DFL);
        ::raise(signal);
    }
}

const std::atomic<bool>& InterruptFlag() {
    return stopping;
}

int InterruptSignal() {
    return caught.load();
}

void ThrowIfInterrupted() {
    if (const int signal = caught.load()) throw Interrupted(signal);
}

void RegisterChild(pid_t pid) {
    for (auto& child : children) {
        pid_t empty = 0;
        if (child.compare_exchange_strong(empty, pid)) return;
    }
}

void UnregisterChild(pid_t pid) {
    for (auto& child : children) {
        pid_t expected = pid;
        if (child.compare_exchange_strong(expected, 0)) return;
    }
}

}  // namespace afterglaze::cli
