// Which file a path names, and whether it is still the file that was read:
// one document reached through several names is changed once, and a change
// that another program's save overtook is told apart from one that failed.
#pragma once

#include <cstdint>
#include <string>

/// The file behind a path (links followed): its device and number, and the
/// size and modification time that tell one version of it from the next.
struct FileStamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t modified = 0;  ///< nanoseconds on POSIX, 100 ns units on Windows
};

/// False when the path names nothing that can be queried.
bool ReadFileStamp(const std::string& path, FileStamp* stamp);

/// The same file, whatever name reached it.
inline bool IsSameFile(const FileStamp& a, const FileStamp& b) { return a.device == b.device && a.inode == b.inode; }

/// The same file, not written since.
inline bool IsSameVersion(const FileStamp& a, const FileStamp& b) {
  return IsSameFile(a, b) && a.size == b.size && a.modified == b.modified;
}
