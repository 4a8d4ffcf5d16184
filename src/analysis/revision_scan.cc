#include "analysis/revision_scan.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "analysis/properties_reader.h"
#include "analysis/word_parts_walk.h"
#include "analysis/xml_element_scan.h"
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

unsigned RolesOf(const char* name, size_t length) {
  // Every name of the vocabulary carries the "w:" prefix; most elements of a
  // large part do too, but this spares the lookup for all the others.
  if (length < 3 || name[0] != 'w' || name[1] != ':') return kNone;
  for (const Vocabulary& entry : kVocabulary) {
    if (std::strncmp(name, entry.name, length) == 0 && entry.name[length] == '\0') return entry.roles;
  }
  return kNone;
}

unsigned RolesOf(const char* name) { return RolesOf(name, std::strlen(name)); }

void AddFormattingKind(std::string kind, RevisionStatistics* statistics) {
  if (statistics->formattingKinds.insert(std::move(kind)).second) ++statistics->formattingChanges;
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
    AddFormattingKind(std::string(element->Name()) + ":" + (first ? first->Name() : "noChild"), statistics);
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

// ---------------------------------------------------------------- one pass per part
//
// The walk reads each part with the element scan, which gives the same
// elements as the tinyxml2 tree the visitors above walk, without building it.
// A part the scan leaves undecided is parsed with tinyxml2 as before.

// What one part contributes, built while its elements stream by.
struct PartReading {
  RevisionData revisions;
  bool stopAware = true;
  bool wantHiddenText = false;
  // A property-change element whose first child has not been seen yet.
  const char* pendingKind = nullptr;
  size_t pendingKindLength = 0;
  // The hidden-text rule: w:document / first w:body / w:p / w:r / first
  // w:rPr / w:vanish. `chain` is the depth of the deepest element on that
  // path that is open now.
  int chain = 0;
  bool bodySeen = false;
  bool runPropertiesSeen = false;
  bool hiddenText = false;
};

void ResolvePendingKind(PartReading* r, const char* child, size_t childLength) {
  std::string kind(r->pendingKind, r->pendingKindLength);
  kind += ':';
  kind.append(child, childLength);
  AddFormattingKind(std::move(kind), &r->revisions.statistics);
  r->pendingKind = nullptr;
}

void FollowHiddenTextPath(PartReading* r, const XmlStartTag& tag) {
  if (tag.depth != r->chain + 1) return;
  switch (tag.depth) {
    case 1:
      if (XmlNameIs(tag, "w:document")) r->chain = 1;
      break;
    case 2:
      if (!r->bodySeen && XmlNameIs(tag, "w:body")) {
        r->bodySeen = true;
        r->chain = 2;
      }
      break;
    case 3:
      if (XmlNameIs(tag, "w:p")) r->chain = 3;
      break;
    case 4:
      if (XmlNameIs(tag, "w:r")) {
        r->chain = 4;
        r->runPropertiesSeen = false;
      }
      break;
    case 5:
      if (!r->runPropertiesSeen && XmlNameIs(tag, "w:rPr")) {
        r->runPropertiesSeen = true;
        r->chain = 5;
      }
      break;
    case 6:
      if (XmlNameIs(tag, "w:vanish")) r->hiddenText = true;
      break;
    default:
      break;
  }
}

bool OnElementStart(void* context, const XmlStartTag& tag) {
  PartReading* r = static_cast<PartReading*>(context);
  if (r->stopAware && IsStopRequested()) return false;
  if (r->pendingKind) ResolvePendingKind(r, tag.name, tag.nameLength);
  const unsigned roles = RolesOf(tag.name, tag.nameLength);
  if (roles != kNone) {
    RevisionData& data = r->revisions;
    if (roles & kChange) data.hasTrackedChanges = true;
    if (roles & kInsertion) {
      ++data.statistics.insertions;
    } else if (roles & kDeletion) {
      ++data.statistics.deletions;
    } else if (roles & kMove) {
      ++data.statistics.moves;
    } else if (roles & kFormatting) {
      if (tag.selfClosing) {
        AddFormattingKind(std::string(tag.name, tag.nameLength) + ":noChild", &data.statistics);
      } else {
        r->pendingKind = tag.name;
        r->pendingKindLength = tag.nameLength;
      }
    }
    if (roles & kAuthorRead) {
      std::string value;
      if (FindXmlAttribute(tag, "w:author", &value)) data.authors.insert(value);
      if (FindXmlAttribute(tag, "w:originalAuthor", &value)) data.authors.insert(value);
    }
  }
  if (r->wantHiddenText) FollowHiddenTextPath(r, tag);
  return true;
}

void OnElementEnd(void* context, int depth) {
  PartReading* r = static_cast<PartReading*>(context);
  if (r->pendingKind) ResolvePendingKind(r, "noChild", 7);
  if (depth == r->chain) r->chain = depth - 1;
}

enum class PartOutcome { kRead, kNotParsed, kStopped };

// Reads one part's text (up to its first NUL, as tinyxml2 does).
PartOutcome ReadWordPart(const std::string& text, PartReading* reading) {
  const XmlElementHandlers handlers{reading, &OnElementStart, &OnElementEnd};
  switch (ScanXmlElements(text, handlers)) {
    case XmlScanOutcome::kAccepted:
      return PartOutcome::kRead;
    case XmlScanOutcome::kEnded:
      return PartOutcome::kStopped;
    case XmlScanOutcome::kUndecided:
      break;
  }
  // Not in the plain form: the tree decides, as for every part before.
  const bool stopAware = reading->stopAware;
  const bool wantHiddenText = reading->wantHiddenText;
  *reading = PartReading();
  tinyxml2::XMLDocument document;
  if (document.Parse(text.c_str()) != tinyxml2::XML_SUCCESS) return PartOutcome::kNotParsed;
  bool stopped = false;
  if (stopAware) {
    VisitRevisionElements(document.FirstChildElement(), &reading->revisions, &stopped);
  }
  if (wantHiddenText) reading->hiddenText = ReadHiddenText(text);
  return stopped ? PartOutcome::kStopped : PartOutcome::kRead;
}

void AddPartRevisions(const RevisionData& part, RevisionData* total) {
  if (part.hasTrackedChanges) total->hasTrackedChanges = true;
  total->statistics.insertions += part.statistics.insertions;
  total->statistics.deletions += part.statistics.deletions;
  total->statistics.moves += part.statistics.moves;
  for (const std::string& kind : part.statistics.formattingKinds) AddFormattingKind(kind, &total->statistics);
  total->authors.insert(part.authors.begin(), part.authors.end());
}

bool StartsWithText(const std::string& text, const char* prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// True when NormalizePartText would leave the text as it is, so that the
// raw bytes the revision walk reads are also what the load's rules read.
bool IsNormalPartText(const std::string& text) {
  if (!StartsWithText(text, "<?xml") || !IsValidUtf8(text)) return false;
  const size_t close = text.find("?>");
  if (close == std::string::npos) return true;
  const char* utf8 = "UTF-8";
  return std::search(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(close + 2), utf8, utf8 + 5) !=
         text.begin() + static_cast<std::ptrdiff_t>(close + 2);
}

// The main document's hidden-text rule on its extracted bytes, which are
// normalised first as the load reads every part.
bool HiddenTextOfDocumentBytes(std::string text) {
  if (!IsNormalPartText(text)) {
    try {
      NormalizePartText(kDocumentEntry, &text);
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  PartReading reading;
  reading.stopAware = false;
  reading.wantHiddenText = true;
  return ReadWordPart(text, &reading) == PartOutcome::kRead && reading.hiddenText;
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
  WordPartsWalk walk = WalkWordParts(path, false);
  if (complete) *complete = walk.complete;
  return std::move(walk.revisions);
}

WordPartsWalk WalkWordParts(const std::string& path, bool wantHiddenText) {
  WordPartsWalk walk;
  bool stopped = false;
  PackageArchive archive;
  if (!OpenPackage(path, &archive)) {
    walk.complete = true;
    walk.hiddenTextKnown = true;
    return walk;
  }
  // The main document as the load's rules find it: by name, ignoring case.
  const int64_t documentIndex = wantHiddenText ? LocatePackageEntry(archive, kDocumentEntry) : -1;
  if (wantHiddenText && documentIndex < 0) walk.hiddenTextKnown = true;

  const uint64_t count = PackageEntryCount(archive);
  for (uint64_t i = 0; i < count; ++i) {
    if (IsStopRequested()) {
      stopped = true;
      break;
    }
    std::string name;
    if (!PackageEntryName(archive, i, &name)) continue;
    const bool wordPart = IsWordXmlPartName(name);
    const bool document = static_cast<int64_t>(i) == documentIndex;
    if (!wordPart && !document) continue;
    std::string text;
    const bool extracted = ExtractPackageEntry(archive, i, &text);
    bool hiddenTextHere = false;
    if (document) {
      if (!extracted) {
        walk.hiddenTextKnown = true;
      } else if (!wordPart || !IsNormalPartText(text)) {
        walk.hiddenText = HiddenTextOfDocumentBytes(text);
        walk.hiddenTextKnown = true;
      } else {
        hiddenTextHere = true;  // the pass below reads it
      }
    }
    if (!wordPart || !extracted || text.empty()) continue;
    PartReading reading;
    reading.wantHiddenText = hiddenTextHere;
    const PartOutcome outcome = ReadWordPart(text, &reading);
    if (outcome == PartOutcome::kNotParsed) {
      if (hiddenTextHere) walk.hiddenTextKnown = true;  // a part that does not parse hides nothing
      continue;
    }
    AddPartRevisions(reading.revisions, &walk.revisions);
    if (outcome == PartOutcome::kStopped) {
      stopped = true;
      break;
    }
    if (hiddenTextHere) {
      walk.hiddenText = reading.hiddenText;
      walk.hiddenTextKnown = true;
    }
  }
  SetTotal(&walk.revisions.statistics);
  walk.complete = !stopped;
  return walk;
}

bool ReadMainDocumentHiddenText(const std::string& path) {
  PackageArchive archive;
  if (!OpenPackage(path, &archive)) return false;
  const int64_t index = LocatePackageEntry(archive, kDocumentEntry);
  std::string text;
  if (index < 0 || !ExtractPackageEntry(archive, static_cast<uint64_t>(index), &text)) return false;
  return HiddenTextOfDocumentBytes(std::move(text));
}
