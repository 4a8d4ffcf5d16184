// The physical limit of a full evaluation: the package opened once and every
// part the fields need inflated once, with libzip and nothing else.
#pragma once

#include <cstdint>
#include <string>

/// Opens the package and inflates docProps/* and every word XML part into one
/// reused buffer; the number of bytes inflated.
uint64_t InflateNeededParts(const std::string& path);

/// Uncompressed size of the largest part that InflateNeededParts reads.
uint64_t LargestNeededPart(const std::string& path);

/// Uncompressed size of all word XML parts.
uint64_t WordXmlBytes(const std::string& path);
