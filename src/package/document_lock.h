// One editor at a time per document. An edit reads the document, builds a
// new one from what it read and puts it in place; two edits that overlap
// would each write a document that lacks the other's change. The lock is
// held from before the read until after the replace (or the in-place copy),
// by threads of one process and by separate processes alike.
#pragma once

#include <cstdint>
#include <string>

struct FileLock;

/// How long an editor waits for another that holds the same document
/// before it gives up, changing nothing (about 10 s).
constexpr uint32_t kDocumentLockWaitMilliseconds = 10000;

class DocumentEditLock {
 public:
  DocumentEditLock() = default;
  DocumentEditLock(const DocumentEditLock&) = delete;
  DocumentEditLock& operator=(const DocumentEditLock&) = delete;
  ~DocumentEditLock() { Release(); }

  /// Resolves `path` to the file it finally names (a link stays a link; the
  /// file it points to is edited) and takes that file's lock, waiting for
  /// another editor at most the bound. On success `path` is the resolved
  /// path, which the edit then uses throughout. False when the path names no
  /// regular file, cannot be opened, or stays locked past the bound.
  bool Acquire(std::string* path);

  /// Lets the next editor in; also done when the guard goes out of scope.
  void Release();

 private:
  FileLock* lock_ = nullptr;
};
