#include "validator/crash_report.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <cstring>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace afterglaze::validator {
namespace {

// Filled outside the handler, so that the handler only writes bytes that are already there.
char gContext[1024] = "the validator's start-up";
int gOutput = 2;

constexpr std::array kSignals = {SIGSEGV, SIGABRT, SIGFPE, SIGILL};

void WriteText(const char* text) {
    const auto length = static_cast<unsigned>(std::strlen(text));
#if defined(_WIN32)
    _write(gOutput, text, length);
#else
    if (write(gOutput, text, length) < 0) return;
#endif
}

void WriteContext() {
    WriteText("\nafterglaze validate: the process crashed while running ");
    WriteText(gContext);
    WriteText("\n");
}

#if defined(_WIN32)
using Handler = void (*)(int);
std::array<Handler, kSignals.size()> gPrevious{};

extern "C" void OnCrash(int signal) {
    WriteContext();
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        if (kSignals[i] == signal) {
            std::signal(signal, gPrevious[i] == SIG_ERR ? SIG_DFL : gPrevious[i]);
        }
    }
    std::raise(signal);
}

void Install() {
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        gPrevious[i] = std::signal(kSignals[i], OnCrash);
    }
}
#else
std::array<struct sigaction, kSignals.size()> gPrevious{};

extern "C" void OnCrash(int signal, siginfo_t* info, void*) {
    WriteContext();
    // The previous handler (a sanitizer's, say) gets the signal again, with everything it had
    // asked for: a fault recurs as this handler returns; a signal that was sent is sent again.
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        if (kSignals[i] == signal) sigaction(signal, &gPrevious[i], nullptr);
    }
    if (info == nullptr || info->si_code <= 0 || signal == SIGABRT) raise(signal);
}

void Install() {
    struct sigaction action {};
    action.sa_sigaction = OnCrash;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        sigaction(kSignals[i], &action, &gPrevious[i]);
    }
}
#endif

}  // namespace

void InstallCrashReport() {
    // Once per process: a second time would make the handler its own predecessor.
    static bool installed = false;
    if (installed) return;
    installed = true;
    Install();
}

void SetCrashOutput(int fd) {
    gOutput = fd;
}

void SetCrashContext(const std::string& context) {
    const std::size_t length = std::min(context.size(), sizeof gContext - 1);
    std::memcpy(gContext, context.data(), length);
    gContext[length] = '\0';
}

}  // namespace afterglaze::validator
