#include "package/document_lock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/platform.h"

namespace {

std::atomic<uint32_t> g_lockWait{kDocumentLockWaitMilliseconds};

// Short first pauses: most edits take milliseconds, and a waiting editor
// should follow at once; longer ones later keep a long wait cheap.
constexpr std::chrono::milliseconds kFirstPause{1};
constexpr std::chrono::milliseconds kLongestPause{25};

}  // namespace

void SetDocumentLockWait(uint32_t milliseconds) { g_lockWait.store(milliseconds); }

bool DocumentEditLock::Acquire(std::string* path) {
  Release();
  // Once, before the lock: the lock and every later step concern the file
  // the path named when the edit began.
  std::string target;
  if (!ResolveFinalPath(*path, &target)) return false;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(g_lockWait.load());
  std::chrono::milliseconds pause = kFirstPause;
  for (;;) {
    switch (TryLockFile(target, &lock_)) {
      case LockAttempt::kLocked:
        path->swap(target);
        return true;
      case LockAttempt::kFailed:
        return false;
      case LockAttempt::kBusy:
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
