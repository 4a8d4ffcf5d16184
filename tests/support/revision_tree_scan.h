// The tracked-change scans over tinyxml2 trees, one descent per question:
// the plain reading of the rules, which the tests hold the shipped
// single-pass walk against. Each tests a stop flag as the walk does.
#pragma once

#include <atomic>
#include <functional>
#include <set>
#include <string>

#include "analysis/document_info.h"

namespace tinyxml2 {
class XMLElement;
}

/// The stop the scans test, and that ScanRevisions hands to the walk: a test
/// sets it to see them end early, and clears it again.
extern std::atomic<bool> ScanStopRequested;

/// Visits the root element (possibly null) of every word XML part that
/// parses, in directory order; `stop` is tested before each entry.
void ForEachWordXmlPart(const std::string& path, const std::function<void(tinyxml2::XMLElement*)>& visitor,
                        const std::function<bool()>& stop);

/// True as soon as one revision element is found in any word part.
bool HasTrackedChanges(const std::string& path);

/// Names on the author attributes of revision-related elements (set emptied first).
void CollectRevisionAuthors(const std::string& path, std::set<std::string>* authors);

/// Insertions, deletions, moves and distinct formatting-change kinds.
RevisionStatistics ComputeRevisionStatistics(const std::string& path);

/// The shipped walk's three answers, without the hidden-text flag; `complete`
/// is false when a stop request cut it short.
RevisionData ScanRevisions(const std::string& path, bool* complete);
