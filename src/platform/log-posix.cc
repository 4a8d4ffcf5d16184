#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/platform.h"

namespace {

// A folder of our own, 0700: /tmp is shared on Linux, and a log name fixed in
// advance could be planted there as a link to another user's file.
bool EnsurePrivateFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
}

// The folder last found in place: every log line asks for it, and making
// sure of it again each time (two mkdir and an lstat) cost more than the
// line. It is made sure of again when the settings name another folder, and
// when the log cannot be opened in it (ForgetLogDirectory).
std::mutex knownLock;
std::string knownSetting;  // the variables it was found for
std::string knownFolder;

}  // namespace

std::string GetLogDirectory() {
  std::string base;
  std::string value;
  bool underHome = false;
  if (GetEnvironmentValue("XDG_CACHE_HOME", &value) && !value.empty() && value[0] == '/') {
    base = value;
  } else if (GetEnvironmentValue("HOME", &value) && !value.empty()) {
    base = value + "/.cache";
    underHome = true;
  } else {
    return "";
  }
  {
    std::lock_guard<std::mutex> hold(knownLock);
    if (!knownFolder.empty() && knownSetting == base) return knownFolder;
  }
  if (underHome && mkdir(base.c_str(), 0700) != 0 && errno != EEXIST) return "";
  std::string folder = base + "/quillet";
  if (!EnsurePrivateFolder(folder)) return "";
  folder += "/";
  std::lock_guard<std::mutex> hold(knownLock);
  knownSetting = base;
  knownFolder = folder;
  return folder;
}

void ForgetLogDirectory() {
  std::lock_guard<std::mutex> hold(knownLock);
  knownFolder.clear();
}

FILE* OpenLogForAppending(const std::string& path) {
  // A FIFO at the log's path would hold every call of the host until some
  // reader turns up: the open does not block and anything but a regular
  // file is refused (the message is dropped).
  int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  // O_NONBLOCK stays: it changes nothing for a regular file, and clearing it
  // would cost two more system calls for every line.
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return nullptr;
  }
  // Exclusive like the Windows share mode: a writer that finds the file busy
  // drops its message instead of waiting or interleaving.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return nullptr;
  }
  FILE* file = fdopen(fd, "a");
  if (!file) close(fd);
  return file;
}

LogAppend AppendToLog(const std::string& path, const char* data, size_t size, uint64_t limit) {
  // The same open as OpenLogForAppending, without a stdio stream: a line
  // costs the open, its fstat, the lock, one write and the close.
  int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) return LogAppend::kFailed;
  struct stat st;
  LogAppend result = LogAppend::kFailed;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    result = LogAppend::kFailed;
  } else if (static_cast<uint64_t>(st.st_size) > limit) {
    result = LogAppend::kFull;
  } else if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
    size_t done = 0;
    while (done < size) {
      ssize_t n = write(fd, data + done, size - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    result = done == size ? LogAppend::kWritten : LogAppend::kFailed;
  }
  close(fd);  // releases the lock
  return result;
}
