/*
 * Fills a FileStamp from stat, which follows links, taking the modification time as whole seconds
 * times 10^9 plus nanoseconds.
 */
#include <sys/stat.h>

#include "quillet/file_stamp.h"

bool ReadFileStamp(const std::string& path, FileStamp* stamp) {
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0) return false;
  stamp->device = static_cast<uint64_t>(st.st_dev);
  stamp->inode = static_cast<uint64_t>(st.st_ino);
  stamp->size = static_cast<uint64_t>(st.st_size);
  stamp->modified = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}
