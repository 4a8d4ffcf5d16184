// Writes large Word packages for the benchmarks: many paragraphs, tables,
// headers, footers, footnotes, comments and tracked changes of every kind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// Writes a package whose word XML parts add up to about `wordXmlBytes` to
/// path, unless a file of that name already exists. False on failure.
bool EnsureGeneratedDocument(const std::string& path, uint64_t wordXmlBytes);

/// Writes `count` documents as several producers write them into folder
/// (those already there are kept): many parts, a large settings part,
/// damaged entries (a CRC that does not match), parts stored uncompressed;
/// all with comments and tracked changes. Their paths go to `paths`.
bool EnsureProducerDocuments(const std::string& folder, int count, std::vector<std::string>* paths);

/// Writes a document of about 1 MB of word XML with a picture of
/// `mediaBytes` stored uncompressed after the main document, unless the file
/// exists already.
bool EnsureLargeMediaDocument(const std::string& path, uint64_t mediaBytes);
