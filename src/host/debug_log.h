// The append-only diagnostic log "wdx_debug.log".
#pragma once

#include <string>

/// Appends one printf-formatted message; silent on every failure.
void DebugLog(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

/// Full path of the log file ("" when there is no log folder).
std::string DebugLogPath();

/// The log is moved to "wdx_debug.log.old" before it grows past this.
constexpr long long kDebugLogLimit = 4ll * 1024 * 1024;
