// The library's test controls, all in one place: the hooks by which a test
// holds a step where it wants it or shortens a wait, and the counts that
// show what a request read. Nothing the library does for a host calls them;
// the tests and the benchmarks do, and scripts/check-test-controls holds the
// shipped library to these names and no other test entry point.
//
// The header sits at the lowest layer that has a control, the platform
// seam's, so that every layer above can include it: each function is defined
// where its state lives (the file named beside it), and none needs a type
// of a higher layer.
#pragma once

#include <cstdint>
#include <string>

// ------------------------------------------------------------ platform
// (src/platform/positioned_read_tally.cc)

/// What the positioned reads of this process cost so far: opens, read
/// calls and bytes, counted at the seam.
struct PositionedReadTally {
  uint64_t opens = 0;
  uint64_t reads = 0;
  uint64_t bytes = 0;
};

/// The totals since the library was loaded, all threads together.
PositionedReadTally CurrentPositionedReadTally();

/// Called with the offset and size of every positioned read that succeeded,
/// so that a test can see which bytes were read how often. nullptr (the
/// default) calls nothing.
void SetPositionedReadObserverForTests(void (*observer)(uint64_t offset, uint64_t size));

// ------------------------------------------------------------ package
// (src/package/document_lock.cc)

/// Sets the edit lock's wait for all editors of this process; the tests
/// shorten it so a refused edit does not take the full bound.
void SetDocumentLockWait(uint32_t milliseconds);

// ------------------------------------------------------------ analysis
// (src/analysis/document_cache.cc)

/// Number of package reads done by loads since the library was loaded.
uint64_t DocumentLoadCount();

/// Called by every load after it has read its package and before it takes
/// the cache lock again, so that a test can hold a load in flight. nullptr
/// (the default) calls nothing.
void SetDocumentLoadHookForTests(void (*hook)(const std::string& path));
