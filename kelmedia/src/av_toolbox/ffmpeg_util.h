// One-time FFmpeg set-up, FFmpeg's own log routed into the printf logger, and error texts.
#pragma once

#include <cstdarg>
#include <string>

namespace vel {

// The toolbox's scale for FFmpeg's log: 0 TRACE, 1 DEBUG, 2 VERBOSE, 3 INFO, 4 WARN, 5 ERROR.
using FFmpegLogLevel = int;

// Runs once per process, whichever thread calls first; every caller waits until it is done.
void InitFFmpeg();

// A value outside 0..5 is refused with a warning and the current level stays.
void SetFFmpegLogLevel(FFmpegLogLevel level);
FFmpegLogLevel GetFFmpegLogLevel();

// FFmpeg's log callback (av_log_set_callback).
void FFmpegLogCallback(void* ptr, int level, const char* fmt, va_list vl);

// av_strerror's text of the code (at most 63 characters).
std::string AVErrorString(int code);

}  // namespace vel
