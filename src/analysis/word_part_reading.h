// What one word part contributes to the walk: its tracked changes and, for
// the main document, its hidden-text flag. Read from the element scan as the
// elements stream by; a part the scan leaves undecided is read from its
// tinyxml2 tree instead.
#pragma once

#include <atomic>
#include <string>

#include "analysis/document_info.h"
#include "xml/reading_scan.h"

/// What one part contributes, built while its elements stream by.
struct PartReading {
  RevisionData revisions;
  /// Tested before each element; null for a reading no stop may cut short.
  const std::atomic<bool>* stop = nullptr;
  bool wantHiddenText = false;
  // A property-change element whose first child has not been seen yet (a
  // copy: the text it stands in may be gone when the child comes).
  bool kindPending = false;
  std::string pendingKind;
  // The hidden-text rule: w:document / first w:body / w:p / w:r / first
  // w:rPr / w:vanish. `chain` is the depth of the deepest element on that
  // path that is open now.
  int chain = 0;
  bool bodySeen = false;
  bool runPropertiesSeen = false;
  bool hiddenText = false;
  // The values of the last author attributes as written: a part names its
  // few authors over and over, and a value written as one before is in
  // `authors` already, whatever its entities resolve to.
  static constexpr size_t kRecentAuthors = 8;
  std::string recentAuthors[kRecentAuthors];
  size_t recentAuthorCount = 0;  // of them filled, the oldest replaced first
  /// The tags the handlers can do anything with now, kept up to date by them
  /// (the scan shows them no other).
  XmlTagInterest interest;
};

enum class PartOutcome { kRead, kNotParsed, kStopped };

/// The handlers that feed the element scan into `reading`.
XmlElementHandlers PartReadingHandlers(PartReading* reading);

/// Reads one part's whole text (up to its first NUL, as tinyxml2 does).
PartOutcome ReadWordPart(const std::string& text, PartReading* reading);

/// The tree's reading of a part the scan left undecided, as every part was
/// read before the scan: tinyxml2 over the whole text.
PartOutcome ReadPartTree(const std::string& text, RevisionData* revisions, const std::atomic<bool>& stop);

/// Adds a part's revisions to the walk's (formatting kinds counted once).
void AddPartRevisions(const RevisionData& part, RevisionData* total);
