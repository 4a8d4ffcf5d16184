#include "package/document_lock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "package/document_lock_for_tests.h"
#include "platform/platform.h"

namespace {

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
      case LockAttempt::kLocked:
        path->swap(target);
        return true;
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
}
