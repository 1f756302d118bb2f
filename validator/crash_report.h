// Should the effect bring the process down, the one line that says which scenario, seed, step
// and injected call it was doing.
#pragma once

#include <string>

namespace afterglaze::validator {

// Catches the signals a crash raises; each prints the current context to stderr and then lets
// the signal take its usual course, through whatever handler was there before (a sanitizer's,
// for instance).
void InstallCrashReport();

// Where the crash line goes: stderr unless told otherwise.
void SetCrashOutput(int fd);

// Replaces the context line. Cheap enough to call before every command.
void SetCrashContext(const std::string& context);

}  // namespace afterglaze::validator
