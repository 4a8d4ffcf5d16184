// Writes large Word packages for the benchmarks: many paragraphs, tables,
// headers, footers, footnotes, comments and tracked changes of every kind.
#pragma once

#include <cstdint>
#include <string>

/// Writes a package whose word XML parts add up to about `wordXmlBytes` to
/// path, unless a file of that name already exists. False on failure.
bool EnsureGeneratedDocument(const std::string& path, uint64_t wordXmlBytes);
