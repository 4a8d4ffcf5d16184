#include "host/debug_log.h"

#include <cstdarg>
#include <cstdio>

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

}  // namespace

void DebugLog(const char* format, ...) {
  if (format == nullptr) return;
  try {
    std::string path = DebugLogPath();
    if (path.empty()) return;
    MoveAsideWhenFull(path);
    // Opened without sharing for this one message: a writer that meets the
    // file busy drops its message instead of interleaving with another line.
    FILE* file = OpenLogForAppending(path);
    if (file == nullptr) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(file, format, args);
    va_end(args);
    CloseFile(file);
  } catch (...) {
    // A diagnostic line is never worth failing the host's call.
  }
}
