/*
 * Answers the tracked-change questions by parsing each word XML part of a package into a tinyxml2
 * tree and descending it once per question. ForEachWordXmlPart opens the package, keeps the
 * entries IsWordXmlPartName accepts, turns UTF-16 parts into UTF-8, parses each and hands its root
 * to a visitor; HasTrackedChanges, CollectRevisionAuthors and ComputeRevisionStatistics each
 * supply a visitor and a stop test. The ScanStopRequested flag is read by every stop test and by
 * the count's own descent, and ScanRevisions hands it to the shipped walk instead.
 */
#include "support/revision_tree_scan.h"

#include <tinyxml2.h>

#include <cstring>
#include <utility>

#include "analysis/revision_vocabulary.h"
#include "analysis/word_parts_walk.h"
#include "package/package_reader.h"
#include "package/part_encoding.h"
#include "package/xml_parsing.h"
#include "support/whole_word_parts_walk.h"

using tinyxml2::XMLElement;

// Starts false, so every scan runs to its end until a test sets it; nothing in this file clears it
// again.
std::atomic<bool> ScanStopRequested{false};

namespace {

// The scans see qualified names as a part spells them; only the "w" prefix
// counts, as it did before the walk learned namespaces.
unsigned RevisionRolesOf(const char* name) {
  // A name shorter than four characters or without the "w:" prefix gets no roles, so "w:p" is
  // never looked up, while "w:ins" passes its local name "ins" with length 3.
  const size_t length = std::strlen(name);
  if (length < 4 || name[0] != 'w' || name[1] != ':') return kNone;
  return RevisionRolesOfLocalName(name + 2, length - 2);
}

// The shared flag makes every later call return at once after a find, and the loop returns on the
// first child that reports one, so the descent ends at the first change element in document order.
bool FindChange(const XMLElement* element, bool* found) {
  if (!element || *found) return *found;
  // The assignment sets the flag and yields true in one step.
  if (RevisionRolesOf(element->Name()) & kChange) return *found = true;
  for (const XMLElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
    if (FindChange(child, found)) return true;
  }
  return false;
}

// Every child is visited whether or not its parent matched; the set collapses a name that appears
// on many elements or in both attributes.
void CollectAuthorsFromElement(const XMLElement* element, std::set<std::string>* authors) {
  if (!element) return;
  if (RevisionRolesOf(element->Name()) & kAuthorRead) {
    if (const char* author = element->Attribute("w:author")) authors->insert(author);
    if (const char* original = element->Attribute("w:originalAuthor")) authors->insert(original);
  }
  for (const XMLElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
    CollectAuthorsFromElement(child, authors);
  }
}

void CountRevisionElements(const XMLElement* element, RevisionStatistics* statistics) {
  // A stop ends the count at the next element, not only at the next part.
  if (!element || ScanStopRequested.load()) return;
  const XMLElement* first = element->FirstChildElement();
  // The counter gets the element's name, the name of its first child element (null for a leaf) and
  // its roles.
  CountRevisionElement(element->Name(), first ? first->Name() : nullptr, RevisionRolesOf(element->Name()), statistics);
  for (const XMLElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
    CountRevisionElements(child, statistics);
  }
}

}  // namespace

// An unopenable package returns without one call to the visitor; entries whose name cannot be
// read, that are not word parts, that fail to extract or are empty are skipped.
void ForEachWordXmlPart(const std::string& path, const std::function<void(XMLElement*)>& visitor,
                        const std::function<bool()>& stop) {
  PackageArchive archive;
  if (!OpenPackage(path, &archive)) return;
  const uint64_t count = PackageEntryCount(archive);
  for (uint64_t i = 0; i < count; ++i) {
    if (stop && stop()) break;
    std::string name;
    if (!PackageEntryName(archive, i, &name) || !IsWordXmlPartName(name)) continue;
    std::string text;
    if (!ExtractPackageEntry(archive, i, &text) || text.empty()) continue;
    // Runs before the bounds check and the parse, so a UTF-16 part is measured and parsed as
    // UTF-8.
    ConvertUtf16PartToUtf8(&text);
    tinyxml2::XMLDocument document;
    // The parser takes the text up to its first NUL byte.
    if (!IsWithinXmlBounds(text) || document.Parse(text.c_str()) != tinyxml2::XML_SUCCESS) continue;
    visitor(document.FirstChildElement());
  }
}

bool HasTrackedChanges(const std::string& path) {
  bool found = false;
  ForEachWordXmlPart(
      path, [&](XMLElement* root) { FindChange(root, &found); }, [&] { return found || ScanStopRequested.load(); });
  return found;
}

void CollectRevisionAuthors(const std::string& path, std::set<std::string>* authors) {
  // The set is emptied first, so an unopenable package leaves it empty rather than holding an
  // earlier scan's names.
  authors->clear();
  ForEachWordXmlPart(
      path, [&](XMLElement* root) { CollectAuthorsFromElement(root, authors); },
      [] { return ScanStopRequested.load(); });
}

RevisionStatistics ComputeRevisionStatistics(const std::string& path) {
  RevisionStatistics statistics;
  ForEachWordXmlPart(
      path, [&](XMLElement* root) { CountRevisionElements(root, &statistics); },
      [] { return ScanStopRequested.load(); });
  // The total is summed after the last part, so a stopped scan still totals what it counted before
  // the stop.
  SumRevisionTotal(&statistics);
  return statistics;
}

RevisionData ScanRevisions(const std::string& path, bool* complete) {
  // Hidden text is not asked for; only the revisions are moved out of the walk's result.
  WordPartsWalk walk = WalkWordParts(path, false, ScanStopRequested);
  if (complete) *complete = walk.complete;
  return std::move(walk.revisions);
}
