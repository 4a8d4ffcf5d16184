/*
 * Process id, a millisecond tick count, environment lookup and the plug-in's own path on POSIX,
 * each from one or two standard calls.
 */
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/platform.h"

uint32_t CurrentProcessId() { return static_cast<uint32_t>(getpid()); }

uint32_t CurrentTickCount() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Monotonic milliseconds cut to 32 bits, so the count wraps after 2^32 ms, about 49.7 days.
  return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000);
}

bool GetEnvironmentValue(const char* name, std::string* value) {
  const char* v = getenv(name);
  if (!v) return false;
  value->assign(v);
  return true;
}

std::string GetModulePath() {
  // An address inside this module names the shared object, not the host program.
  Dl_info info;
  if (dladdr(reinterpret_cast<void*>(&GetModulePath), &info) == 0 || !info.dli_fname) return "";
  std::string path = info.dli_fname;
  // A relative name is resolved against the current folder; when realpath fails it is returned as
  // given.
  if (!path.empty() && path[0] != '/') {
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved) {
      path = resolved;
      free(resolved);
    }
  }
  return path;
}
