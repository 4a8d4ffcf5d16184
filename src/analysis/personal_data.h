// Every place of a Word package where personal data can hide, with the values
// found there, and the removal of what is metadata. One walk serves both, so
// that what `inspect` lists and what `scrub` removes can never drift apart:
// every XML part is read (whatever its name, prefixes or encoding), elements
// and attributes are matched by namespace, and a part that cannot be read is
// named instead of passed over. Embedded Word, Excel and PowerPoint
// packages are walked too, one level deep, their findings named
// "EMBEDDED: PART" and their new bytes staged as the embedded entry's edit.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

/// The groups of the inventory, in the order they are listed.
extern const char* const kPersonalDataGroups[];
extern const size_t kPersonalDataGroupCount;

/// One value found: its group (one of kPersonalDataGroups), the part that
/// holds it and the value as a person would read it.
struct PersonalDataFinding {
  std::string group;
  std::string part;
  std::string value;
};

/// What the walk removes, besides listing.
struct PersonalDataRules {
  bool remove = false;      ///< stage the removal of everything that is metadata
  bool dates = false;       ///< also the dates of changes, comments and the core properties, and the editing time
  bool properties = false;  ///< also Title, Subject, Keywords, Description, Category and Status
  std::string initials;     ///< what comment initials become
};

/// The result of one walk over a package.
struct PersonalDataScan {
  std::vector<PersonalDataFinding> findings;
  /// Parts that may hold personal data and could not be read, each with the
  /// reason; a removal over such a package must not be called complete.
  std::vector<std::string> unreadable;
  /// With rules.remove: the new texts of changed entries and the entries to drop.
  std::map<std::string, std::string> edits;
  std::set<std::string> removals;
  /// With rules.remove: what was removed (counts by group), what is content
  /// and stays ("3 comments"), and remarks ("word/media/a.jpg cannot be parsed; left as it was").
  std::map<std::string, size_t> removed;
  std::vector<std::string> kept;
  std::vector<std::string> notes;
};

/// Reads an entry's stored bytes; false when it cannot be read.
using EntryReader = std::function<bool(const std::string& storedName, std::string* bytes)>;

/// Walks every entry of a package (stored names in directory order).
PersonalDataScan ScanPersonalData(const std::vector<std::string>& entries, const EntryReader& read,
                                  const PersonalDataRules& rules);

/// ScanPersonalData over the package at `path`, listing only. False when the
/// package cannot be opened.
bool InventoryPackagePersonalData(const std::string& path, PersonalDataScan* scan);

/// The inventory as one JSON object (UTF-8): {"groups": {group: [{"part":
/// ..., "value": ...}, ...], ...}, "unreadable": [...]}; every group appears,
/// empty ones as [].
std::string PersonalDataJson(const PersonalDataScan& scan);

/// A text as a JSON string literal, quotes included.
std::string JsonString(const std::string& text);
