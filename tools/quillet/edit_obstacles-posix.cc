#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "quillet/edit_obstacles.h"

namespace {

// The same lock the plug-in takes for an edit: held, another editor is at
// work on the document, and a change would wait for it, then give up.
bool LockHeldOn(int fd) {
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
    flock(fd, LOCK_UN);
    return false;
  }
  return errno == EWOULDBLOCK;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string EditObstacle(const std::string& path) {
  // The new copy of the document is written beside it before it takes the
  // document's place (or is copied into it).
  const std::string folder = FolderOf(path);
  if (access(folder.c_str(), W_OK | X_OK) != 0) {
    return "the folder " + folder + " cannot be written (" + std::strerror(errno) +
           "), and the new copy of the document is made there";
  }
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return "";
  std::string obstacle;
  int flags = 0;
  if (ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
    if (flags & FS_IMMUTABLE_FL) {
      obstacle = "the file is immutable (chattr +i)";
    } else if (flags & FS_APPEND_FL) {
      obstacle = "the file may only be appended to (chattr +a)";
    }
  }
  if (obstacle.empty() && LockHeldOn(fd)) {
    obstacle = "another program is changing it (it holds the document's edit lock)";
  }
  close(fd);
  return obstacle;
}

bool EditLockHeld(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = LockHeldOn(fd);
  close(fd);
  return held;
}
