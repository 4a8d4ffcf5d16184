// Peak resident memory of a process that reads every field of one file.
#pragma once

#include <cstdint>
#include <string>

/// This process's peak resident set (VmHWM) in bytes; 0 when unknown.
uint64_t PeakResidentBytes();

/// The helper mode: reads all 34 fields of `document` and writes the peak
/// resident bytes as decimal text to `report`. Returns the process exit code.
int RunPeakMemoryChild(const std::string& document, const std::string& report);

/// Starts `program` in the helper mode for `document` and returns the peak it
/// reports, or 0 when the child failed.
uint64_t MeasureChildPeak(const std::string& program, const std::string& document, const std::string& report);
