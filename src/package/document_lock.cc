#include "package/document_lock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/test_control.h"

namespace {

// The documents held by the edit locks of this process, newest last, each
// with the thread that took it: a rewrite asks for its own thread's record.
// One list under a mutex rather than a list per thread, so that a lock
// released on another thread still drops its record, and so that no
// per-thread object with a destructor lives in the plug-in library. The
// owner is only compared, never followed.
struct LockedDocument {
  const DocumentEditLock* owner = nullptr;
  std::thread::id thread;
  std::string path;
  FileIdentityRecord identity;
};

struct LockedDocuments {
  std::mutex mutex;
  std::vector<LockedDocument> list;
};

LockedDocuments& TheLockedDocuments() {
  static LockedDocuments documents;
  return documents;
}

std::atomic<uint32_t> g_lockWait{kDocumentLockWaitMilliseconds};

// Short first pauses: most edits take milliseconds, and a waiting editor
// should follow at once; longer ones later keep a long wait cheap.
constexpr std::chrono::milliseconds kFirstPause{1};
constexpr std::chrono::milliseconds kLongestPause{25};

// A replace on Windows is no single step: for a moment the name is free
// while the new file takes the old one's place. A name missing for longer
// than this names no file.
constexpr std::chrono::milliseconds kMissingGrace{250};

}  // namespace

void SetDocumentLockWait(uint32_t milliseconds) { g_lockWait.store(milliseconds); }

bool DocumentEditLock::Acquire(std::string* path) {
  Release();
  // Once, before the lock: the lock and every later step concern the file
  // the path named when the edit began.
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  const Clock::time_point deadline = start + std::chrono::milliseconds(g_lockWait.load());
  Clock::time_point missingUntil = start + kMissingGrace;
  std::chrono::milliseconds pause = kFirstPause;
  std::string target;
  while (!ResolveFinalPath(*path, &target)) {
    if (Clock::now() >= missingUntil) return false;
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, kLongestPause);
  }
  bool missing = false;
  for (;;) {
    switch (TryLockFile(target, &lock_)) {
      case LockAttempt::kLocked: {
        // Before anything is read: what a save by another program must
        // differ from.
        LockedDocument record{this, std::this_thread::get_id(), target, FileIdentityRecord()};
        if (!GetFileIdentity(target, &record.identity)) {
          Release();
          return false;
        }
        LockedDocuments& documents = TheLockedDocuments();
        std::lock_guard<std::mutex> hold(documents.mutex);
        documents.list.push_back(std::move(record));
        path->swap(target);
        return true;
      }
      case LockAttempt::kFailed:
        return false;
      case LockAttempt::kMissing:
        // The grace counts from the first miss in a row.
        if (!missing) missingUntil = Clock::now() + kMissingGrace;
        if (missing && Clock::now() >= missingUntil) return false;
        missing = true;
        break;
      case LockAttempt::kBusy:
        missing = false;
        break;
    }
    const Clock::time_point now = Clock::now();
    if (now >= deadline) return false;
    std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, kLongestPause);
  }
}

void DocumentEditLock::Release() {
  UnlockFile(lock_);
  lock_ = nullptr;
  LockedDocuments& documents = TheLockedDocuments();
  std::lock_guard<std::mutex> hold(documents.mutex);
  for (auto it = documents.list.begin(); it != documents.list.end();) {
    it = it->owner == this ? documents.list.erase(it) : it + 1;
  }
}

bool LockedDocumentIdentity(const std::string& path, FileIdentityRecord* identity) {
  LockedDocuments& documents = TheLockedDocuments();
  const std::thread::id self = std::this_thread::get_id();
  std::lock_guard<std::mutex> hold(documents.mutex);
  for (auto it = documents.list.rbegin(); it != documents.list.rend(); ++it) {
    if (it->thread == self && it->path == path) {
      *identity = it->identity;
      return true;
    }
  }
  return false;
}
