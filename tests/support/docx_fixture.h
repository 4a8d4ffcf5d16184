// Test fixtures built in code: a .docx written from a map of entry names to texts.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// Entries in the order they are written to the archive.
using FixtureEntries = std::vector<std::pair<std::string, std::string>>;

/// Writes a ZIP package with the entries (deflated; one that deflating
/// would enlarge is stored) to path; false on failure.
bool WriteDocx(const std::string& path, const FixtureEntries& entries);

/// Writes a ZIP package as a producer chooses: the entries named in
/// `stored` without compression, every other one deflated, even where that
/// enlarges it. False on failure.
bool WriteDocx(const std::string& path, const FixtureEntries& entries, const std::set<std::string>& stored);

/// The minimal entries of a valid Word package: content types, relationships
/// and a main document with one paragraph of `bodyText`.
FixtureEntries MinimalDocxEntries(const std::string& bodyText = "Hello");

/// MinimalDocxEntries plus or replacing the given entries.
FixtureEntries DocxWith(const FixtureEntries& extra);

/// A core properties part holding the given inner XML.
std::string CoreXml(const std::string& inner);

/// An extended properties part holding the given inner XML.
std::string AppXml(const std::string& inner);

/// A settings part holding the given inner XML.
std::string SettingsXml(const std::string& inner);

/// A main document part whose body holds the given inner XML.
std::string DocumentXml(const std::string& bodyInner);

/// Whole bytes of a file ("" when it cannot be read).
std::string ReadFileBytes(const std::string& path);

/// The file holds exactly `bytes` (compared a piece at a time: no copy of a
/// large file is made).
bool FileHolds(const std::string& path, std::string_view bytes);

/// Writes bytes to a file.
bool WriteFileBytes(const std::string& path, const std::string& bytes);

/// Names in a folder, sorted.
std::vector<std::string> FolderEntries(const std::string& dir);

/// Stored names of a package's entries in directory order.
std::vector<std::string> ListEntries(const std::string& path);

/// A fresh empty folder for one test, removed by the caller's TempDir.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

/// UTF-16 literal helper for the wide exports.
std::u16string U16(const std::string& utf8);
