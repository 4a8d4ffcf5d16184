#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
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

namespace {

// The log file as this process holds it open between lines, so that a line
// costs its write and a lock of the file, not an open, a status and a close;
// host threads share it. flock belongs to the open file, so two threads of
// this process holding it at once do not turn each other away, and a write
// to a file opened for appending lands whole at its end, so their lines do
// not interleave; a writer of another process still finds the file busy.
struct HeldLog {
  std::string path;
  int fd = -1;
  dev_t device = 0;
  ino_t inode = 0;
  ~HeldLog() {
    if (fd >= 0) close(fd);
  }
};

std::mutex heldLock;  // held only to swap or copy the pointer
std::shared_ptr<HeldLog> held;

std::shared_ptr<HeldLog> OpenHeldLog(const std::string& path, struct stat* st) {
  // A FIFO at the log's path would hold every call of the host until some
  // reader turns up: the open does not block and anything but a regular
  // file is refused (the message is dropped).
  int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  auto log = std::make_shared<HeldLog>();
  log->fd = fd;
  if (fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) return nullptr;
  log->path = path;
  log->device = st->st_dev;
  log->inode = st->st_ino;
  return log;
}

}  // namespace

LogAppend AppendToLog(const std::string& path, const char* data, size_t size, uint64_t limit) {
  std::shared_ptr<HeldLog> log;
  {
    std::lock_guard<std::mutex> hold(heldLock);
    log = held;
  }
  // The path must still name the file held: a log removed, moved aside
  // when full (by this process or another) or replaced is opened anew.
  struct stat st;
  const bool same =
      log && log->path == path && lstat(path.c_str(), &st) == 0 && st.st_dev == log->device && st.st_ino == log->inode;
  if (!same) {
    log = OpenHeldLog(path, &st);
    std::lock_guard<std::mutex> hold(heldLock);
    held = log;
    if (!log) return LogAppend::kFailed;
  }
  if (static_cast<uint64_t>(st.st_size) > limit) return LogAppend::kFull;
  if (flock(log->fd, LOCK_EX | LOCK_NB) != 0) return LogAppend::kFailed;
  size_t done = 0;
  while (done < size) {
    ssize_t n = write(log->fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  flock(log->fd, LOCK_UN);
  return done == size ? LogAppend::kWritten : LogAppend::kFailed;
}
