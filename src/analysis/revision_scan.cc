#include "analysis/revision_scan.h"

#include <tinyxml2.h>

#include <cstring>

#include "package/package_reader.h"
#include "plugin/stop_flag.h"

using tinyxml2::XMLElement;

namespace {

// What each scan makes of an element name.
enum RevisionRole : unsigned {
  kNone = 0,
  kChange = 1u << 0,      // a tracked change: the document "contains tracked changes"
  kInsertion = 1u << 1,   // counted as an insertion
  kDeletion = 1u << 2,    // counted as a deletion
  kMove = 1u << 3,        // counted as a move (the source side only)
  kFormatting = 1u << 4,  // a property change: counted once per kind
  kAuthorRead = 1u << 5,  // its author attributes name a reviser
};

struct Vocabulary {
  const char* name;
  unsigned roles;
};

constexpr unsigned kPropertyChange = kChange | kFormatting | kAuthorRead;

const Vocabulary kVocabulary[] = {
    {"w:ins", kChange | kInsertion | kAuthorRead},
    {"w:del", kChange | kDeletion | kAuthorRead},
    {"w:moveFrom", kChange | kMove},
    {"w:rPrChange", kPropertyChange},
    {"w:pPrChange", kPropertyChange},
    {"w:sectPrChange", kPropertyChange},
    {"w:tblPrChange", kPropertyChange},
    {"w:tblGridChange", kPropertyChange},
    {"w:trPrChange", kPropertyChange},
    {"w:tcPrChange", kPropertyChange},
    {"w:shd", kAuthorRead},
    {"w:border", kAuthorRead},
    {"w:jc", kAuthorRead},
    {"w:ind", kAuthorRead},
    {"w:spacing", kAuthorRead},
    {"w:numPr", kAuthorRead},
    {"w:tabs", kAuthorRead},
    {"w:altChunk", kAuthorRead},
    {"w:smartTagPr", kAuthorRead},
    {"w:customXmlPr", kAuthorRead},
    {"w:sdtPr", kAuthorRead},
    {"w:style", kAuthorRead},
    {"w:tblLook", kAuthorRead},
};

unsigned RolesOf(const char* name) {
  // Every name of the vocabulary carries the "w:" prefix; most elements of a
  // large part do too, but this spares the lookup for all the others.
  if (name[0] != 'w' || name[1] != ':') return kNone;
  for (const Vocabulary& entry : kVocabulary) {
    if (std::strcmp(name, entry.name) == 0) return entry.roles;
  }
  return kNone;
}

void CountRevisionElement(const XMLElement* element, unsigned roles, RevisionStatistics* statistics) {
  if (roles & kInsertion) {
    ++statistics->insertions;
  } else if (roles & kDeletion) {
    ++statistics->deletions;
  } else if (roles & kMove) {
    ++statistics->moves;
  } else if (roles & kFormatting) {
    // One count per kind: the change element's name and what it holds first.
    const XMLElement* first = element->FirstChildElement();
    std::string kind = std::string(element->Name()) + ":" + (first ? first->Name() : "noChild");
    if (statistics->formattingKinds.insert(kind).second) ++statistics->formattingChanges;
  }
}

void ReadAuthors(const XMLElement* element, std::set<std::string>* authors) {
  if (const char* author = element->Attribute("w:author")) authors->insert(author);
  if (const char* original = element->Attribute("w:originalAuthor")) authors->insert(original);
}

void SetTotal(RevisionStatistics* statistics) {
  statistics->total =
      statistics->insertions + statistics->deletions + statistics->moves + statistics->formattingChanges;
}

bool FindChange(const XMLElement* element, bool* found) {
  if (!element || *found) return *found;
  if (RolesOf(element->Name()) & kChange) return *found = true;
  for (const XMLElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
    if (FindChange(child, found)) return true;
  }
  return false;
}

void CollectAuthorsFromElement(const XMLElement* element, std::set<std::string>* authors) {
  if (!element) return;
  if (RolesOf(element->Name()) & kAuthorRead) ReadAuthors(element, authors);
  for (const XMLElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
    CollectAuthorsFromElement(child, authors);
  }
}

void CountRevisionElements(const XMLElement* element, RevisionStatistics* statistics) {
  // A stop ends the count at the next element, not only at the next part.
  if (!element || IsStopRequested()) return;
  CountRevisionElement(element, RolesOf(element->Name()), statistics);
  for (const XMLElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
    CountRevisionElements(child, statistics);
  }
}

// The three scans in one descent. Unlike the lone change detector it goes on
// after the first change; the flag it ends with is the same.
void VisitRevisionElements(const XMLElement* element, RevisionData* data, bool* stopped) {
  if (!element) return;
  if (IsStopRequested()) {
    *stopped = true;
    return;
  }
  const unsigned roles = RolesOf(element->Name());
  if (roles != kNone) {
    if (roles & kChange) data->hasTrackedChanges = true;
    CountRevisionElement(element, roles, &data->statistics);
    if (roles & kAuthorRead) ReadAuthors(element, &data->authors);
  }
  for (const XMLElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
    VisitRevisionElements(child, data, stopped);
  }
}

}  // namespace

bool HasTrackedChanges(const std::string& path) {
  bool found = false;
  ForEachWordXmlPart(
      path, [&](XMLElement* root) { FindChange(root, &found); }, [&] { return found || IsStopRequested(); });
  return found;
}

void CollectRevisionAuthors(const std::string& path, std::set<std::string>* authors) {
  authors->clear();
  ForEachWordXmlPart(
      path, [&](XMLElement* root) { CollectAuthorsFromElement(root, authors); }, [] { return IsStopRequested(); });
}

RevisionStatistics ComputeRevisionStatistics(const std::string& path) {
  RevisionStatistics statistics;
  ForEachWordXmlPart(
      path, [&](XMLElement* root) { CountRevisionElements(root, &statistics); }, [] { return IsStopRequested(); });
  SetTotal(&statistics);
  return statistics;
}

RevisionData ScanRevisions(const std::string& path, bool* complete) {
  RevisionData data;
  bool stopped = false;
  ForEachWordXmlPart(
      path, [&](XMLElement* root) { VisitRevisionElements(root, &data, &stopped); },
      [&] {
        if (IsStopRequested()) stopped = true;
        return stopped;
      });
  SetTotal(&data.statistics);
  if (complete) *complete = !stopped;
  return data;
}
