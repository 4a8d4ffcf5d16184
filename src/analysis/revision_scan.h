// The tracked-change scans over every XML part under word/.
#pragma once

#include <set>
#include <string>

#include "analysis/document_info.h"

/// True as soon as one revision element is found in any word part.
bool HasTrackedChanges(const std::string& path);

/// Names on the author attributes of revision-related elements (set emptied first).
void CollectRevisionAuthors(const std::string& path, std::set<std::string>* authors);

/// Insertions, deletions, moves and distinct formatting-change kinds.
RevisionStatistics ComputeRevisionStatistics(const std::string& path);

/// All three answers from one walk. `complete` is false when a stop request
/// cut the walk short (its partial result must not be kept).
RevisionData ScanRevisions(const std::string& path, bool* complete);
