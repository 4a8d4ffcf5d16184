#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/native_file_steps.h"
#include "platform/platform.h"
#include "platform/regular_file-posix.h"

namespace {

// Seconds between 1601-01-01 and 1970-01-01.
constexpr uint64_t kEpochDifference = 11644473600ull;

uint64_t ToFileTime(const struct timespec& ts) {
  if (ts.tv_sec < 0) return 0;
  return (static_cast<uint64_t>(ts.tv_sec) + kEpochDifference) * 10000000ull + static_cast<uint64_t>(ts.tv_nsec) / 100;
}

// rename() would replace a file its owner marked read-only (only the
// folder's rights count), and root may write any file; a read-only document
// must stay as it is.
bool IsReadOnly(const struct stat& st, const std::string& path) {
  return (st.st_mode & 0222) == 0 || access(path.c_str(), W_OK) != 0;
}

// One extended attribute's value; false when it cannot be read.
bool ReadAttribute(int fd, const char* name, std::vector<char>* value) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    ssize_t size = fgetxattr(fd, name, nullptr, 0);
    if (size < 0) return false;
    value->resize(static_cast<size_t>(size));
    ssize_t got = fgetxattr(fd, name, value->data(), value->size());
    if (got >= 0) {
      value->resize(static_cast<size_t>(got));
      return true;
    }
    if (errno != ERANGE) return false;  // grew in between: ask again
  }
  return false;
}

// The names of the extended attributes; an empty list where the file system
// has none. False when they cannot be listed.
bool ListAttributes(int fd, std::vector<std::string>* names) {
  names->clear();
  std::vector<char> list;
  for (int attempt = 0; attempt < 4; ++attempt) {
    ssize_t size = flistxattr(fd, nullptr, 0);
    if (size < 0) return errno == ENOTSUP;
    if (size == 0) return true;
    list.resize(static_cast<size_t>(size));
    ssize_t got = flistxattr(fd, list.data(), list.size());
    if (got >= 0) {
      list.resize(static_cast<size_t>(got));
      for (size_t at = 0; at < list.size();) {
        size_t length = strnlen(list.data() + at, list.size() - at);
        if (length > 0) names->emplace_back(list.data() + at, length);
        at += length + 1;
      }
      return true;
    }
    if (errno != ERANGE) return false;
  }
  return false;
}

bool IsListed(const std::vector<std::string>& names, const std::string& name) {
  for (const std::string& listed : names) {
    if (listed == name) return true;
  }
  return false;
}

// The copy gets exactly the original's extended attributes: those it got
// on its own go first (above all the ACL a folder's default ACL gives every
// new file), then each of the original's is set where the copy's differs.
// A label in the security namespace that the system gave the new file and
// will not take away may stay; anything else that cannot be removed or set
// fails the copy.
bool CopyAttributes(int from, int to) {
  std::vector<std::string> wanted;
  std::vector<std::string> present;
  if (!ListAttributes(from, &wanted) || !ListAttributes(to, &present)) return false;
  for (const std::string& name : present) {
    if (IsListed(wanted, name) || fremovexattr(to, name.c_str()) == 0 || errno == ENODATA) continue;
    if (name.compare(0, 9, "security.") != 0) return false;
  }
  std::vector<char> value;
  std::vector<char> current;
  for (const std::string& name : wanted) {
    if (!ReadAttribute(from, name.c_str(), &value)) {
      // Removed since it was listed: nothing to carry over.
      if (errno == ENODATA) continue;
      return false;
    }
    if (ReadAttribute(to, name.c_str(), &current) && current == value) continue;
    if (fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0) return false;
  }
  return true;
}

// The inode flags a user chooses for a file (chattr's letters a A c C d i j
// m P s S t T u x); the others tell how the file system stores it (extents,
// inline data, encryption, verity) and are not the file's owner's to set.
constexpr int kChosenFlags = FS_SECRM_FL | FS_UNRM_FL | FS_COMPR_FL | FS_SYNC_FL | FS_IMMUTABLE_FL | FS_APPEND_FL |
                             FS_NODUMP_FL | FS_NOATIME_FL | FS_NOCOMP_FL | FS_JOURNAL_DATA_FL | FS_NOTAIL_FL |
                             FS_DIRSYNC_FL | FS_TOPDIR_FL | FS_NOCOW_FL | FS_DAX_FL | FS_PROJINHERIT_FL;

// The file's inode flags; 0 where the file system keeps none.
bool GetInodeFlags(int fd, int* flags) {
  *flags = 0;
  if (ioctl(fd, FS_IOC_GETFLAGS, flags) == 0) return true;
  *flags = 0;
  return errno == ENOTTY || errno == ENOTSUP || errno == EINVAL || errno == ENOSYS;  // ENOTSUP is EOPNOTSUPP
}

// The copy gets the original's chosen flags, those it inherited from the
// folder included: set or cleared. An immutable or append-only original can
// be neither replaced nor overwritten, and a copy with those flags could not
// be renamed; they are never carried.
bool CopyInodeFlags(int from, int to) {
  int original = 0;
  int copy = 0;
  if (!GetInodeFlags(from, &original) || !GetInodeFlags(to, &copy)) return false;
  const int wanted = original & kChosenFlags;
  if (wanted & (FS_IMMUTABLE_FL | FS_APPEND_FL)) return false;
  if ((copy & kChosenFlags) == wanted) return true;
  int flags = (copy & ~kChosenFlags) | wanted;
  if (ioctl(to, FS_IOC_SETFLAGS, &flags) != 0) return false;
  // A file system may take the call and leave a flag it does not keep.
  return GetInodeFlags(to, &copy) && (copy & kChosenFlags) == wanted;
}

}  // namespace

// A FIFO opened for reading waits for a writer (and for writing, for a
// reader) and a device may do anything, so the open itself must not block
// and the file's type is taken from the open descriptor, not from the path,
// which may have been swapped in between. Blocking is switched on again for
// the reads and writes.
int OpenRegularFile(const std::string& path, int flags) {
  if (path.empty()) return -1;
  int fd = open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  int status = fcntl(fd, F_GETFL);
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

struct FileLock {
  int fd = -1;
};

bool GetFileStatus(const std::string& path, FileStatus* status) {
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0) {
    *status = FileStatus();
    return false;
  }
  status->exists = true;
  status->isDirectory = S_ISDIR(st.st_mode);
  status->isRegular = S_ISREG(st.st_mode);
  status->size = static_cast<uint64_t>(st.st_size);
  status->lastWriteTime = ToFileTime(st.st_mtim);
  status->permissions = static_cast<uint32_t>(st.st_mode & 07777);
  return true;
}

bool FileExists(const std::string& path) {
  FileStatus status;
  return GetFileStatus(path, &status) && status.isRegular;
}

FILE* native::OpenFileForReading(const std::string& path) {
  int fd = OpenRegularFile(path, O_RDONLY);
  if (fd < 0) return nullptr;
  FILE* file = fdopen(fd, "rb");
  if (!file) close(fd);
  return file;
}

CreateResult native::CreateFileExclusively(const std::string& path, uint32_t permissions, FILE** file) {
  mode_t mode = permissions ? static_cast<mode_t>(permissions & 07777) : 0600;
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno == EEXIST ? CreateResult::kExists : CreateResult::kFailed;
  // The final mode is set after creation so the umask cannot narrow the
  // permissions the original file had.
  if (fchmod(fd, mode) != 0 || !(*file = fdopen(fd, "wb"))) {
    close(fd);
    unlink(path.c_str());
    return CreateResult::kFailed;
  }
  return CreateResult::kCreated;
}

bool native::WriteFileBytes(FILE* file, const void* data, size_t size) {
  return size == 0 || fwrite(data, 1, size, file) == size;
}

bool native::SeekFile(FILE* file, int64_t offset, int whence) {
  return fseeko(file, static_cast<off_t>(offset), whence) == 0;
}

bool TellFile(FILE* file, uint64_t* offset) {
  auto position = ftello(file);
  if (position < 0) return false;
  *offset = static_cast<uint64_t>(position);
  return true;
}

bool native::FlushFileToDisk(FILE* file) { return fflush(file) == 0 && fsync(fileno(file)) == 0; }

bool native::CloseFile(FILE* file) { return fclose(file) == 0; }

bool native::ReplaceFileWith(const std::string& from, const std::string& to) {
  struct stat st;
  if (stat(to.c_str(), &st) == 0 && IsReadOnly(st, to)) return false;
  return rename(from.c_str(), to.c_str()) == 0;
}

bool RemoveFile(const std::string& path) { return unlink(path.c_str()) == 0; }

bool ResolveFinalPath(const std::string& path, std::string* finalPath) {
  if (path.empty()) return false;
  char* resolved = realpath(path.c_str(), nullptr);
  if (!resolved) return false;
  *finalPath = resolved;
  std::free(resolved);
  return true;
}

bool GetFileLinkCount(const std::string& path, uint32_t* links) {
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0) return false;
  *links = st.st_nlink > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(st.st_nlink);
  return true;
}

bool CopyOwnerAndAttributes(const std::string& original, FILE* copy) {
  int from = OpenRegularFile(original, O_RDONLY);
  if (from < 0) return false;
  int to = fileno(copy);
  struct stat st;
  struct stat made;
  bool ok = fstat(from, &st) == 0 && fstat(to, &made) == 0;
  // Only root gives a file away, and a user only to a group of their own:
  // where that is not allowed the copy cannot stand in for the original.
  if (ok && (made.st_uid != st.st_uid || made.st_gid != st.st_gid)) ok = fchown(to, st.st_uid, st.st_gid) == 0;
  // Before the mode: an ACL that goes leaves its mask in the group bits, and
  // the mode then sets them; for one that is carried the mode's group bits
  // are its mask already, so the mode leaves it as it is.
  ok = ok && CopyAttributes(from, to) && fchmod(to, st.st_mode & 07777) == 0;
  ok = ok && CopyInodeFlags(from, to);
  // The system may drop what it does not allow without a word (a set-group-id
  // bit for a group the editor is no member of): what counts is the result.
  ok = ok && fstat(to, &made) == 0 && made.st_uid == st.st_uid && made.st_gid == st.st_gid &&
       (made.st_mode & 07777) == (st.st_mode & 07777);
  close(from);
  return ok;
}

bool native::GetFileIdentity(const std::string& path, FileIdentityRecord* identity) {
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0) return false;
  identity->volume = static_cast<uint64_t>(st.st_dev);
  identity->index = static_cast<uint64_t>(st.st_ino);
  identity->size = static_cast<uint64_t>(st.st_size);
  identity->modifiedSeconds = static_cast<int64_t>(st.st_mtim.tv_sec);
  identity->modifiedNanoseconds = static_cast<uint32_t>(st.st_mtim.tv_nsec);
  return true;
}

FILE* native::OpenFileForUpdating(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || IsReadOnly(st, path)) return nullptr;
  int fd = OpenRegularFile(path, O_RDWR);
  if (fd < 0) return nullptr;
  FILE* file = fdopen(fd, "r+b");
  if (!file) close(fd);
  return file;
}

bool native::OverwriteFileBytes(FILE* file, const void* data, size_t size) {
  return size == 0 || fwrite(data, 1, size, file) == size;
}

bool native::TruncateFile(FILE* file, uint64_t size) {
  if (size > static_cast<uint64_t>(INT64_MAX) || fflush(file) != 0) return false;
  return ftruncate(fileno(file), static_cast<off_t>(size)) == 0;
}

LockAttempt native::TryLockFile(const std::string& path, FileLock** lock) {
  int fd = OpenRegularFile(path, O_RDONLY);
  if (fd < 0) return errno == ENOENT ? LockAttempt::kMissing : LockAttempt::kFailed;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int error = errno;
    close(fd);
    return error == EWOULDBLOCK || error == EINTR ? LockAttempt::kBusy : LockAttempt::kFailed;
  }
  // An editor that held the lock before us may have put a new file in the
  // path's place: this lock guards the old one, which no one edits any more.
  struct stat held;
  struct stat named;
  if (fstat(fd, &held) != 0 || stat(path.c_str(), &named) != 0 || held.st_dev != named.st_dev ||
      held.st_ino != named.st_ino) {
    close(fd);
    return LockAttempt::kBusy;
  }
  *lock = new FileLock{fd};
  return LockAttempt::kLocked;
}

void UnlockFile(FileLock* lock) {
  if (!lock) return;
  close(lock->fd);  // releases the flock
  delete lock;
}
