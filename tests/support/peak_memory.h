// Test helper: the peak resident memory of this process, where the system
// tells it (Linux's /proc), so that a test can bound what one request costs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

/// Starts a new measurement: the peak is set back to what is resident now.
/// False (with the reason in `why`) where the system offers no such reset.
bool ResetPeakMemory(std::string* why);

/// The highest resident set size since the last reset, in bytes; false (with
/// the reason in `why`) where it cannot be read.
bool ReadPeakMemory(uint64_t* bytes, std::string* why);

/// Runs `work` and gives how far the resident set rose above where it stood
/// when the work began. The work runs in any case; false (with the reason in
/// `why`) when nothing could be measured.
bool MeasurePeakGrowth(const std::function<void()>& work, uint64_t* growth, std::string* why);
