// The process-wide flag by which the host interrupts slow value requests.
#pragma once

#include <atomic>

/// Set by the stop and unload notices, cleared at the start of each value or
/// set-value request, handed to the evaluation, whose word-part walk reads
/// it. Relaxed ordering: a stale read only delays the stop by one element.
extern std::atomic<bool> StopRequested;

inline bool IsStopRequested() { return StopRequested.load(std::memory_order_relaxed); }
inline void RequestStop() { StopRequested.store(true, std::memory_order_relaxed); }
inline void ClearStopRequest() { StopRequested.store(false, std::memory_order_relaxed); }
