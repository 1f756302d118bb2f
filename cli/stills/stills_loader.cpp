/*
 * Hands out the stills function table, either one linked in or one loaded on first use, and keeps
 * its thread pools at the wanted size. A thread count set before the table is in use is only
 * remembered, and Stills() passes it on.
 */
#include "cli/stills/stills_loader.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "cli/tool_library.h"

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
    // Checked again under the lock, as another thread may have given this count meanwhile.
    if (threadsGiven.load() != threads) {
        library.useThreads(threads);
        threadsGiven.store(threads);
    }
}

const StillsLibrary& Load() {
    return LoadToolTable<StillsLibrary>(kStillsLibraryName, "afterglaze_stills_library",
                                        kStillsLibraryVersion,
                                        "only PNG stills can be read or written");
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
    // Stored before the count is read, so a concurrent UseStillsThreads either sees the library or
    // has its count seen here.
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
