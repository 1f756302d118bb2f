#include "cli/video/video_loader.h"

#include <dlfcn.h>

#include <atomic>
#include <filesystem>

#include "cli/cli_error.h"

namespace afterglaze::cli {
namespace {

std::atomic<const VideoLibrary*> linked{nullptr};

[[noreturn]] void Fail(const std::string& reason) {
    throw CliError(std::string(kVideoLibraryName) + " cannot be loaded, so no video can be read (" +
                   reason + ")");
}

// Only ever the file beside the tool, never one the system loader would look up elsewhere.
const VideoLibrary& Load() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) Fail("the tool's own folder is unknown: " + ec.message());
    const std::filesystem::path path = self.parent_path() / kVideoLibraryName;
    // Never closed: FFmpeg's libraries keep state until the process ends.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        Fail(reason ? reason : path.string() + ": the system loader gave no reason");
    }
    using Entry = const VideoLibrary* (*)();
    const auto entry = reinterpret_cast<Entry>(dlsym(handle, "afterglaze_video_library"));
    if (!entry) Fail(path.string() + " has no afterglaze_video_library");
    const VideoLibrary* library = entry();
    if (!library || library->version != kVideoLibraryVersion) {
        Fail(path.string() + " is version " + std::to_string(library ? library->version : 0) +
             ", not " + std::to_string(kVideoLibraryVersion) + " as this afterglaze is");
    }
    return *library;
}

}  // namespace

const VideoLibrary& Video() {
    if (const VideoLibrary* library = linked.load(std::memory_order_acquire)) return *library;
    static const VideoLibrary& loaded = Load();
    return loaded;
}

void UseLinkedVideo(const VideoLibrary& library) {
    linked.store(&library, std::memory_order_release);
}

}  // namespace afterglaze::cli
