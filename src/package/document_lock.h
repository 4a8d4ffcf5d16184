// One editor at a time per document. An edit reads the document, builds a
// new one from what it read and puts it in place; two edits that overlap
// would each write a document that lacks the other's change. The lock is
// held from before the read until after the replace (or the in-place copy),
// by threads of one process and by separate processes alike.
//
// Programs that do not use this lock can still save the document while an
// edit runs. So the lock records the identity of the file it locked (its
// device and inode, size and modification time), before anything is read,
// for the rewriter (package_rewriter.h), which puts its new package in place
// only while the path still names that same, unchanged file. The record is
// found by path and thread, because the editors between the lock and the
// rewrite pass only the path along.
#pragma once

#include <cstdint>
#include <string>

struct FileLock;
struct FileIdentityRecord;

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
  /// another editor at most the bound, then records the file's identity for
  /// this thread (LockedDocumentIdentity). On success `path` is the resolved
  /// path, which the edit then uses throughout. False when the path names no
  /// regular file, cannot be opened or queried, or stays locked past the
  /// bound.
  bool Acquire(std::string* path);

  /// Lets the next editor in and drops the identity record; also done when
  /// the guard goes out of scope.
  void Release();

 private:
  FileLock* lock_ = nullptr;
};

/// The identity `path` had when this thread's edit lock on it was taken
/// (`path` as Acquire gave it back). False when this thread holds no edit
/// lock on that path.
bool LockedDocumentIdentity(const std::string& path, FileIdentityRecord* identity);
