/*
 * Routes FFmpeg's log output into STLog and turns FFmpeg error codes into text. InitFFmpeg sets up
 * networking once and installs the callback through SetFFmpegLogLevel. From then on each FFmpeg
 * message reaches FFmpegLogCallback, which compares it with the shared level and lets
 * FFmpegLogPrint format it.
 */
#include "av_toolbox/ffmpeg_util.h"

#include <atomic>
#include <mutex>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/bprint.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include "llog/llog.h"

namespace vel {
namespace {

constexpr const char* kTag = "ffmpeg";
// Indexed by the log level, so the order must match the numbers 0 to 5 used in FFmpegLogCallback.
const char* const kLevelNames[] = {"TRACE", "DEBUG", "VERBOSE", "INFO", "WARN", "ERROR"};

// Read on every FFmpeg log call, from any thread; relaxed is all the ordering it needs.
std::atomic<int> g_logLevel{4};
std::once_flag g_initOnce;

using Entry = void (STLog::*)(const char*, const char*, ...);

void FFmpegLogPrint(Entry entry, void* ptr, const char* fmt, va_list vl) {
    AVBPrint prefix;
    AVBPrint message;
    // The last argument caps the size: a prefix over 127 characters or a message over 1023 is cut
    // short.
    av_bprint_init(&prefix, 0, 128);
    av_bprint_init(&message, 0, 1024);
    if (ptr) {
        // An FFmpeg object that logs has a pointer to its AVClass as its first member, which is
        // what this reads. That pointer may itself be null.
        const AVClass* avc = *static_cast<AVClass**>(ptr);
        av_bprintf(&prefix, "%s @ %p", avc && avc->item_name ? avc->item_name(ptr) : "null", ptr);
    } else {
        av_bprintf(&prefix, "%s @ %p", "null", static_cast<void*>(nullptr));
    }
    va_list copy;
    // Formatting uses up a va_list, so it works on a copy and the caller's list stays usable.
    va_copy(copy, vl);
    av_vbprintf(&message, fmt, copy);
    va_end(copy);
    (STLog::Instance().*entry)(kTag, "%s %s", prefix.str, message.str);
    av_bprint_finalize(&prefix, nullptr);
    av_bprint_finalize(&message, nullptr);
}

}  // namespace

void InitFFmpeg() {
    // Later calls do nothing, so a level set in the meantime is not put back to 4.
    std::call_once(g_initOnce, [] {
        STLOGI(kTag, "ffmpeg init");
        avformat_network_init();
        SetFFmpegLogLevel(4);
    });
}

void SetFFmpegLogLevel(FFmpegLogLevel level) {
    // The level is also an index into kLevelNames, so a bad one is refused before it is used or
    // stored.
    if (level < 0 || level > 5) {
        STLOGW(kTag, "set ffmpeg log level: %d out of range, kept %s", level,
               kLevelNames[g_logLevel.load(std::memory_order_relaxed)]);
        return;
    }
    STLOGI(kTag, "set ffmpeg lovel: %s", kLevelNames[level]);
    g_logLevel.store(level, std::memory_order_relaxed);
    av_log_set_callback(&FFmpegLogCallback);
}

FFmpegLogLevel GetFFmpegLogLevel() { return g_logLevel.load(std::memory_order_relaxed); }

// A message passes when its own rank is at least the current level. At 4, warnings (4) and errors
// (5) are printed and info (3) is dropped; at 0 everything is. Fatal messages skip the comparison.
void FFmpegLogCallback(void* ptr, int level, const char* fmt, va_list vl) {
    const int current = g_logLevel.load(std::memory_order_relaxed);
    // FFmpeg may add colour bits above the level byte.
    switch (level & 0xff) {
        case AV_LOG_FATAL: return FFmpegLogPrint(&STLog::Error, ptr, fmt, vl);
        case AV_LOG_ERROR:
            if (current <= 5) FFmpegLogPrint(&STLog::Error, ptr, fmt, vl);
            return;
        case AV_LOG_WARNING:
            if (current <= 4) FFmpegLogPrint(&STLog::Warn, ptr, fmt, vl);
            return;
        case AV_LOG_INFO:
            if (current <= 3) FFmpegLogPrint(&STLog::Info, ptr, fmt, vl);
            return;
        case AV_LOG_VERBOSE:
            if (current <= 2) FFmpegLogPrint(&STLog::Verbose, ptr, fmt, vl);
            return;
        case AV_LOG_DEBUG:
            if (current <= 1) FFmpegLogPrint(&STLog::Debug, ptr, fmt, vl);
            return;
        case AV_LOG_TRACE:
            // Trace messages share STLog's debug entry but need the lower level 0.
            if (current <= 0) FFmpegLogPrint(&STLog::Debug, ptr, fmt, vl);
            return;
        // Values without a case of their own, AV_LOG_PANIC among them, are printed whatever the
        // level.
        default: STLOGW(kTag, "unknown ffmpeg log level: %d", level); return FFmpegLogPrint(&STLog::Info, ptr, fmt, vl);
    }
}

std::string AVErrorString(int code) {
    char buffer[64] = {0};
    // For a code it does not know, av_strerror still writes a generic text with the number, so the
    // result is usable in a log line.
    av_strerror(code, buffer, sizeof(buffer));
    return buffer;
}

}  // namespace vel
