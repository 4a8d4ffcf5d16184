// Peak resident memory of a process that reads every field of one file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// This process's peak resident set (VmHWM) in bytes; 0 when unknown.
uint64_t PeakResidentBytes();

/// The helper mode: reads all 34 fields of each of `documents` in turn (the
/// cache keeps them all when they are few) and writes the peak resident bytes
/// as decimal text to `report`. Returns the process exit code.
int RunPeakMemoryChild(const std::vector<std::string>& documents, const std::string& report);

/// Starts `program` in the helper mode for `documents` and returns the peak
/// it reports, or 0 when the child failed.
uint64_t MeasureChildPeak(const std::string& program, const std::vector<std::string>& documents,
                          const std::string& report);
