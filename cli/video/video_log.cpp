#include "cli/video/video_log.h"

#include <atomic>
#include <cstdarg>
#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

namespace afterglaze::cli {
namespace {

std::atomic<uint64_t> errors{0};
std::mutex lastMutex;
std::string last;

// Decoder threads log too: the text is kept under a lock, and formatted into a buffer on the
// stack, since FFmpeg calls this for every message, errors or not.
void OnLog(void* object, int level, const char* format, va_list args) {
    if (level > AV_LOG_ERROR || !object) return;
    const AVClass* kind = *static_cast<const AVClass* const*>(object);
    if (!kind) return;
    // A codec context's kind says which it is only when asked.
    const AVClassCategory category =
        kind->get_category ? kind->get_category(object) : kind->category;
    if (category != AV_CLASS_CATEGORY_DECODER) return;
    char line[512];
    int prefix = 0;  // no "[h264 @ 0x...]"
    av_log_format_line2(object, level, format, args, line, sizeof line, &prefix);
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    std::lock_guard lock(lastMutex);
    last = std::move(text);
    errors.fetch_add(1);
}

}  // namespace

void CaptureFfmpegLog() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(OnLog); });
}

uint64_t DecoderErrorCount() {
    return errors.load();
}

std::string LastDecoderError() {
    std::lock_guard lock(lastMutex);
    return last;
}

}  // namespace afterglaze::cli
