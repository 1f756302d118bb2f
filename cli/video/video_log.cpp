#include "cli/video/video_log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "cli/video/libav_handles.h"

namespace afterglaze::cli {
namespace {

std::atomic<uint64_t> decoderErrors{0};
std::mutex lastMutex;
char lastDecoderError[512];  // without the "[h264 @ 0x...]" prefix
char lastError[512];         // "libx264: message", until LibavReason takes it

bool FromDecoder(void* object, const AVClass* kind) {
    // A codec context's kind says which it is only when asked.
    const AVClassCategory category =
        kind->get_category ? kind->get_category(object) : kind->category;
    return category == AV_CLASS_CATEGORY_DECODER;
}

// Length of line without its trailing newline.
size_t TrimmedLength(const char* line) {
    size_t length = std::char_traits<char>::length(line);
    while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r')) --length;
    return length;
}

// Decoder and encoder threads log too: lines are formatted on the stack and kept under a lock,
// since FFmpeg calls this for every message, errors or not.
void OnLog(void* object, int level, const char* format, va_list args) {
    if (level > AV_LOG_ERROR) return;
    const AVClass* kind = object ? *static_cast<const AVClass* const*>(object) : nullptr;
    char line[sizeof lastError] = {};
    size_t start = 0;
    if (kind) start = size_t(std::snprintf(line, sizeof line / 2, "%s: ", kind->item_name(object)));
    int printPrefix = 0;
    av_log_format_line2(object, level, format, args, line + start, int(sizeof line - start),
                        &printPrefix);
    const size_t length = TrimmedLength(line);
    if (length <= start) return;
    line[length] = '\0';
    std::lock_guard lock(lastMutex);
    std::char_traits<char>::copy(lastError, line, length + 1);
    if (kind && FromDecoder(object, kind)) {
        std::char_traits<char>::copy(lastDecoderError, line + start, length - start + 1);
        decoderErrors.fetch_add(1);
    }
}

}  // namespace

void CaptureFfmpegLog() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(OnLog); });
}

uint64_t DecoderErrorCount() {
    return decoderErrors.load();
}

std::string LastDecoderError() {
    std::lock_guard lock(lastMutex);
    return lastDecoderError;
}

std::string LibavReason(int error) {
    std::string reason = AvErrorText(error);
    std::lock_guard lock(lastMutex);
    if (lastError[0]) {
        reason += " (";
        reason += lastError;
        reason += ")";
        lastError[0] = '\0';
    }
    return reason;
}

}  // namespace afterglaze::cli
