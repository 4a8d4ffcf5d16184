// The in-memory record of one document: the values read from its parts.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "package/package_relationships.h"

/// The part texts the record is read from, normalised to UTF-8; empty when
/// missing. A load reads the first four; the main document is read by the
/// word-part walk. They live only for the load: the cache keeps values.
struct PartReading;

struct DocumentParts {
  std::string coreXml;
  std::string appXml;
  std::string commentsXml;
  std::string settingsXml;
  std::string documentXml;
  /// When set, the load's element scan of the comments (settings) text also
  /// feeds this reading for the word-part walk, in the same pass; the flag
  /// it points to is set when that scan read the whole text and accepted it.
  PartReading* commentsWalk = nullptr;
  bool* commentsWalkRead = nullptr;
  PartReading* settingsWalk = nullptr;
  bool* settingsWalkRead = nullptr;
};

/// Counts of the tracked changes of a document.
struct RevisionStatistics {
  int32_t insertions = 0;
  int32_t deletions = 0;
  int32_t moves = 0;
  int32_t formattingChanges = 0;
  int32_t total = 0;
  std::set<std::string> formattingKinds;
};

/// Everything the tracked-change fields need, from one walk over the word parts.
struct RevisionData {
  bool hasTrackedChanges = false;
  std::set<std::string> authors;
  RevisionStatistics statistics;
};

/// What one word part gives the word-part walk, read by the load, which
/// inflated the part anyway (the settings and comments), so that the walk
/// does not inflate it again. `entry` is its index in the directory the load read.
struct WalkedPart {
  uint64_t entry = 0;
  RevisionData revisions;
};

struct DocumentInfo {
  std::string path;  ///< the cache key (UTF-8 package path)

  std::string title;
  std::string subject;
  std::string author;
  std::string manager;
  std::string company;
  std::string keywords;
  std::string description;
  std::string hyperlinkBase;
  std::string templateName;
  std::string created;
  std::string modified;
  std::string lastPrinted;
  std::string lastModifiedBy;
  int32_t revision = 0;
  int32_t totalTime = 0;
  int32_t pages = 0;
  int32_t paragraphs = 0;
  int32_t lines = 0;
  int32_t words = 0;
  int32_t characters = 0;
  bool compatibilityMode = false;
  bool linkStyles = false;
  int32_t anonymisation = 0;
  bool trackRevisions = false;
  int32_t commentCount = 0;
  bool hiddenText = false;
  /// English key of the document protection ("No protection", "Read-only",
  /// ...), worked out from the settings part during the load.
  std::string protectionKey = "No protection";

  /// Set once a complete revision walk of this file has been kept.
  bool revisionsKnown = false;
  RevisionData revisions;

  /// Where the package keeps its parts, read with the load's one open so
  /// that the word-part walk finds the main document and its parts without
  /// reading the relationships again.
  PackagePartNames partNames;

  /// The word parts the load read for the walk, valid with the directory it kept.
  std::vector<WalkedPart> walkedParts;

  /// Which load of the cache this record came from; a revision walk is kept
  /// only for the load it started from.
  uint64_t loadGeneration = 0;
};
