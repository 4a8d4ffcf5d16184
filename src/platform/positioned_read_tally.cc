#include "platform/positioned_read_tally.h"

#include <atomic>

#include "platform/platform.h"

namespace {

// Relaxed counters: a handful of increments per document, next to a system
// call each, so they cost nothing measurable and need no lock.
std::atomic<uint64_t> opens{0};
std::atomic<uint64_t> reads{0};
std::atomic<uint64_t> bytes{0};

}  // namespace

void TallyPositionedOpen() { opens.fetch_add(1, std::memory_order_relaxed); }

void TallyPositionedRead(uint64_t count) {
  reads.fetch_add(1, std::memory_order_relaxed);
  bytes.fetch_add(count, std::memory_order_relaxed);
}

PositionedReadTally CurrentPositionedReadTally() {
  PositionedReadTally tally;
  tally.opens = opens.load(std::memory_order_relaxed);
  tally.reads = reads.load(std::memory_order_relaxed);
  tally.bytes = bytes.load(std::memory_order_relaxed);
  return tally;
}
