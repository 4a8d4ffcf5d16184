#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/native_file_steps.h"
#include "platform/platform.h"
#include "platform/positioned_read_tally.h"

struct PositionedFile {
  int fd = -1;
};

PositionedFile* native::OpenFileForPositionedReading(const std::string& path, PositionedFileStamp* stamp) {
  // As OpenRegularFile opens, but O_NONBLOCK stays: positioned reads of a
  // regular file never wait on it, and switching it off costs two system
  // calls per document for nothing. The one fstat gives the type and stamp.
  if (path.empty()) return nullptr;
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return nullptr;
  }
  TallyPositionedOpen();
  if (stamp) {
    stamp->size = static_cast<uint64_t>(st.st_size);
    stamp->modifiedSeconds = static_cast<int64_t>(st.st_mtim.tv_sec);
    stamp->modifiedNanoseconds = static_cast<uint32_t>(st.st_mtim.tv_nsec);
  }
  return new PositionedFile{fd};
}

bool native::ReadFileAt(PositionedFile* file, uint64_t offset, void* data, size_t size) {
  if (offset > static_cast<uint64_t>(INT64_MAX) - size) return false;
  auto* at = static_cast<char*>(data);
  size_t got = 0;
  // One call as a rule; a short read (a signal, a network file system) goes on
  // where it stopped, and each call is counted as the system sees it.
  while (got < size) {
    ssize_t n = pread(file->fd, at + got, size - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    TallyPositionedRead(offset + got, static_cast<uint64_t>(n));
    got += static_cast<size_t>(n);
  }
  return true;
}

void ClosePositionedFile(PositionedFile* file) {
  if (!file) return;
  close(file->fd);
  delete file;
}
