// What a cold document costs in opens, read calls and bytes, counted at the
// platform seam, beside the bytes that any reader knowing the ZIP layout
// must read for the same fields.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ReadCost {
  uint64_t documents = 0;
  uint64_t opens = 0;
  uint64_t reads = 0;
  uint64_t bytes = 0;
  uint64_t needed = 0;
  uint64_t fileBytes = 0;
};

/// The end records and central directory, then the local header and the
/// compressed data of every part the 34 fields need (the four property and
/// settings parts, every word XML part).
uint64_t NeededBytes(const std::string& path);

/// All 34 fields of each file, cache emptied before each, one file after
/// another; the reads counted at the seam and summed over the files.
ReadCost MeasureReadCost(const std::vector<std::string>& files, const std::vector<std::u16string>& hostPaths);
