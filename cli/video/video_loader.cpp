/*
 * Resolves the video table: one registered through UseLinkedVideo wins on each call, else the
 * shared library's is loaded and kept.
 */
#include "cli/video/video_loader.h"

#include <atomic>

#include "cli/tool_library.h"

namespace afterglaze::cli {
namespace {

std::atomic<const VideoLibrary*> linked{nullptr};

const VideoLibrary& Load() {
    return LoadToolTable<VideoLibrary>(kVideoLibraryName, "afterglaze_video_library",
                                       kVideoLibraryVersion, "no video can be read or written");
}

}  // namespace

const VideoLibrary& Video() {
    if (const VideoLibrary* library = linked.load(std::memory_order_acquire)) return *library;
    // If Load throws, the static stays uninitialised and the next call runs it again; threads
    // arriving together wait for one load.
    static const VideoLibrary& loaded = Load();
    return loaded;
}

void UseLinkedVideo(const VideoLibrary& library) {
    linked.store(&library, std::memory_order_release);
}

}  // namespace afterglaze::cli
