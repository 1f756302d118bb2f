/*
 * Catches what libav logs and keeps the newest error line, so that a failure can be described with
 * it. The callback writes `last` and LibavReason takes the line out again; both hold lastMutex,
 * since libav may log from worker threads. HoldLibavMessages has to run first, or nothing is
 * stored.
 */
#include "cli/video/libav_log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "cli/video/libav_handles.h"

namespace afterglaze::cli {
namespace {

std::mutex lastMutex;
char last[512];  // the last error line, without its newline

void Hold(void* object, int level, const char* format, va_list args) {
    if (level > AV_LOG_ERROR) return;
    // "libx264: message": the object's name, not the address that libav's own prefix has.
    char line[sizeof last] = {};
    size_t start = 0;
    if (const AVClass* kind = object ? *static_cast<const AVClass**>(object) : nullptr) {
        start = size_t(std::snprintf(line, sizeof line / 2, "%s: ", kind->item_name(object)));
    }
    int printPrefix = 0;
    av_log_format_line2(object, level, format, args, line + start, int(sizeof line - start),
                        &printPrefix);
    size_t length = std::char_traits<char>::length(line);
    while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r')) --length;
    // A bare newline logged without an object must not wipe the error already held.
    if (length == 0) return;
    line[length] = '\0';
    std::lock_guard lock(lastMutex);
    std::char_traits<char>::copy(last, line, length + 1);
}

}  // namespace

void HoldLibavMessages() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(Hold); });
}

std::string LibavReason(int error) {
    std::string reason = AvErrorText(error);
    std::lock_guard lock(lastMutex);
    if (last[0]) {
        reason += " (";
        reason += last;
        reason += ")";
        // Emptied once told, so the next failure does not repeat it.
        last[0] = '\0';
    }
    return reason;
}

}  // namespace afterglaze::cli
