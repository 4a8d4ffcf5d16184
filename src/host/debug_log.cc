#include "host/debug_log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/platform.h"

namespace {

// Taken only when the log is full, never for a line.
std::mutex turningOver;

}  // namespace

std::string DebugLogPath() {
  std::string folder = GetLogDirectory();
  if (folder.empty()) return std::string();
  return folder + "wdx_debug.log";
}

void DebugLog(const char* format, ...) {
  if (format == nullptr) return;
  try {
    // Formatted into a buffer first, so that the message goes out in one write.
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    char small[512];
    const int length = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    std::string message;
    if (length < 0) {
      va_end(again);
      return;
    }
    if (static_cast<size_t>(length) < sizeof small) {
      message.assign(small, static_cast<size_t>(length));
    } else {
      message.resize(static_cast<size_t>(length) + 1);
      std::vsnprintf(&message[0], message.size(), format, again);
      message.resize(static_cast<size_t>(length));
    }
    va_end(again);

    // The platform keeps the lines of this process's threads whole and
    // apart; a writer of another process that meets the file busy drops its
    // message instead of interleaving with another line.
    std::string path = DebugLogPath();
    if (path.empty()) return;
    const uint64_t limit = static_cast<uint64_t>(kDebugLogLimit);
    LogAppend result = AppendToLog(path, message.data(), message.size(), limit);
    if (result == LogAppend::kFailed) {
      // The folder may be gone: made sure of again, once.
      ForgetLogDirectory();
      path = DebugLogPath();
      if (path.empty()) return;
      result = AppendToLog(path, message.data(), message.size(), limit);
    }
    if (result == LogAppend::kFull) {
      // The log is always on, so without a cap it would fill the disk of a
      // host that runs for months. One older generation is kept for whoever
      // is reading the log when it turns over: one thread turns it over,
      // and one that finds it turned over already only appends.
      std::lock_guard<std::mutex> hold(turningOver);
      if (AppendToLog(path, message.data(), message.size(), limit) != LogAppend::kFull) return;
      ReplaceFileWith(path, path + ".old");
      AppendToLog(path, message.data(), message.size(), limit);
    }
  } catch (...) {
    // A diagnostic line is never worth failing the host's call.
  }
}
