#include "platform/positioned_read_tally.h"

#include <atomic>

#include "platform/platform.h"
#include "platform/test_control.h"

namespace {

// Relaxed counters: a handful of increments per document, next to a system
// call each, so they cost nothing measurable and need no lock.
std::atomic<uint64_t> opens{0};
std::atomic<uint64_t> reads{0};
std::atomic<uint64_t> bytes{0};
std::atomic<void (*)(uint64_t, uint64_t)> observer{nullptr};

}  // namespace

void TallyPositionedOpen() { opens.fetch_add(1, std::memory_order_relaxed); }

void TallyPositionedRead(uint64_t offset, uint64_t count) {
  reads.fetch_add(1, std::memory_order_relaxed);
  bytes.fetch_add(count, std::memory_order_relaxed);
  if (auto watch = observer.load(std::memory_order_relaxed)) watch(offset, count);
}

void SetPositionedReadObserverForTests(void (*watch)(uint64_t offset, uint64_t size)) { observer.store(watch); }

PositionedReadTally CurrentPositionedReadTally() {
  PositionedReadTally tally;
  tally.opens = opens.load(std::memory_order_relaxed);
  tally.reads = reads.load(std::memory_order_relaxed);
  tally.bytes = bytes.load(std::memory_order_relaxed);
  return tally;
}
