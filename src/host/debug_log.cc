#include "host/debug_log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/platform.h"

std::string DebugLogPath() {
  std::string folder = GetLogDirectory();
  if (folder.empty()) return std::string();
  return folder + "wdx_debug.log";
}

namespace {

// The log is always on, so without a cap it would fill the disk of a host
// that runs for months. One older generation is kept for whoever is reading
// the log when it turns over.
void MoveAsideWhenFull(const std::string& path) {
  FileStatus status;
  if (!GetFileStatus(path, &status) || !status.isRegular) return;
  if (static_cast<long long>(status.size) <= kDebugLogLimit) return;
  ReplaceFileWith(path, path + ".old");
}

// The writers of this process take turns: the file's own lock keeps other
// processes' lines apart, but two threads of one process meeting there would
// drop each other's messages.
std::mutex writers;

}  // namespace

void DebugLog(const char* format, ...) {
  if (format == nullptr) return;
  try {
    // Formatted before the turn is taken: the turn costs only the write.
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

    std::lock_guard<std::mutex> turn(writers);
    std::string path = DebugLogPath();
    if (path.empty()) return;
    MoveAsideWhenFull(path);
    // Opened without sharing for this one message: a writer of another
    // process that meets the file busy drops its message instead of
    // interleaving with another line.
    FILE* file = OpenLogForAppending(path);
    if (file == nullptr) {
      // The folder may be gone: made sure of again for the next message.
      ForgetLogDirectory();
      path = DebugLogPath();
      file = path.empty() ? nullptr : OpenLogForAppending(path);
      if (file == nullptr) return;
    }
    std::fwrite(message.data(), 1, message.size(), file);
    CloseFile(file);
  } catch (...) {
    // A diagnostic line is never worth failing the host's call.
  }
}
