#include "cli/stills/stills_loader.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "cli/cli_error.h"

namespace afterglaze::cli {
namespace {

std::atomic<const StillsLibrary*> linked{nullptr};
std::atomic<int> threadsWanted{1};
std::atomic<int> threadsGiven{1};  // as the library starts
std::mutex threadsMutex;
std::atomic<const StillsLibrary*> inUse{nullptr};

void GiveThreads(const StillsLibrary& library) {
    const int threads = threadsWanted.load();
    if (threadsGiven.load() == threads) return;
    std::lock_guard lock(threadsMutex);
    if (threadsGiven.load() != threads) {
        library.useThreads(threads);
        threadsGiven.store(threads);
    }
}

[[noreturn]] void Fail(const std::string& reason) {
    throw CliError(std::string(kStillsLibraryName) +
                   " cannot be loaded, so only PNG stills can be read or written (" + reason + ")");
}

// Only ever the file beside the tool: never a name the system loader would look up in its
// search path, the environment's or the current folder.
const StillsLibrary& Load() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) Fail("the tool's own folder is unknown: " + ec.message());
    const std::filesystem::path path = self.parent_path() / kStillsLibraryName;
    // Never closed: OpenImageIO keeps state until the process ends.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        Fail(reason ? reason : path.string() + ": the system loader gave no reason");
    }
    using Entry = const StillsLibrary* (*)();
    const auto entry = reinterpret_cast<Entry>(dlsym(handle, "afterglaze_stills_library"));
    if (!entry) Fail(path.string() + " has no afterglaze_stills_library");
    const StillsLibrary* library = entry();
    if (!library || library->version != kStillsLibraryVersion) {
        Fail(path.string() + " is version " + std::to_string(library ? library->version : 0) +
             ", not " + std::to_string(kStillsLibraryVersion) + " as this afterglaze is");
    }
    return *library;
}

const StillsLibrary& Loaded() {
    if (const StillsLibrary* library = linked.load(std::memory_order_acquire)) return *library;
    // Frames are read on several threads; a static's initialisation runs once among them.
    static const StillsLibrary& loaded = Load();
    return loaded;
}

}  // namespace

const StillsLibrary& Stills() {
    const StillsLibrary& library = Loaded();
    inUse.store(&library);
    GiveThreads(library);
    return library;
}

void UseStillsThreads(int threads) {
    threadsWanted.store(std::max(threads, 1));
    if (const StillsLibrary* library = inUse.load()) GiveThreads(*library);
}

void UseLinkedStills(const StillsLibrary& library) {
    linked.store(&library, std::memory_order_release);
}

}  // namespace afterglaze::cli
