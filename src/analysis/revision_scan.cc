#include "analysis/revision_scan.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "analysis/properties_reader.h"
#include "analysis/word_parts_walk.h"
#include "package/package_reader.h"
#include "package/xml_parsing.h"
#include "plugin/stop_flag.h"
#include "text/ascii.h"
#include "text/text_codec.h"
#include "xml/reading_scan.h"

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
  size_t length;  // of the name, so that most names are turned away on it
};

constexpr unsigned kPropertyChange = kChange | kFormatting | kAuthorRead;

const Vocabulary kVocabulary[] = {
    {"w:ins", kChange | kInsertion | kAuthorRead, 5},
    {"w:del", kChange | kDeletion | kAuthorRead, 5},
    {"w:moveFrom", kChange | kMove, 10},
    {"w:rPrChange", kPropertyChange, 11},
    {"w:pPrChange", kPropertyChange, 11},
    {"w:sectPrChange", kPropertyChange, 14},
    {"w:tblPrChange", kPropertyChange, 13},
    {"w:tblGridChange", kPropertyChange, 15},
    {"w:trPrChange", kPropertyChange, 12},
    {"w:tcPrChange", kPropertyChange, 12},
    {"w:shd", kAuthorRead, 5},
    {"w:border", kAuthorRead, 8},
    {"w:jc", kAuthorRead, 4},
    {"w:ind", kAuthorRead, 5},
    {"w:spacing", kAuthorRead, 9},
    {"w:numPr", kAuthorRead, 7},
    {"w:tabs", kAuthorRead, 6},
    {"w:altChunk", kAuthorRead, 10},
    {"w:smartTagPr", kAuthorRead, 12},
    {"w:customXmlPr", kAuthorRead, 13},
    {"w:sdtPr", kAuthorRead, 7},
    {"w:style", kAuthorRead, 7},
    {"w:tblLook", kAuthorRead, 9},
};

unsigned RolesOf(const char* name, size_t length) {
  // Every name of the vocabulary carries the "w:" prefix; most elements of a
  // large part do too, but this spares the lookup for all the others.
  if (length < 4 || name[0] != 'w' || name[1] != ':') return kNone;
  // The names that share the letter after the prefix, found by that letter.
  struct ByLetter {
    const Vocabulary* entries[128][8] = {};
    ByLetter() {
      for (const Vocabulary& entry : kVocabulary) {
        const Vocabulary** slot = entries[static_cast<unsigned char>(entry.name[2])];
        while (*slot) ++slot;
        *slot = &entry;
      }
    }
  };
  static const ByLetter byLetter;
  const auto letter = static_cast<unsigned char>(name[2]);
  if (letter >= 128) return kNone;
  for (const Vocabulary* const* entry = byLetter.entries[letter]; *entry; ++entry) {
    if ((*entry)->length == length && std::memcmp(name, (*entry)->name, length) == 0) return (*entry)->roles;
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
};

void ResolvePendingKind(PartReading* r, const char* child, size_t childLength) {
  std::string kind = std::move(r->pendingKind);
  kind += ':';
  kind.append(child, childLength);
  AddFormattingKind(std::move(kind), &r->revisions.statistics);
  r->kindPending = false;
  r->pendingKind.clear();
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
  if (r->kindPending) ResolvePendingKind(r, tag.name, tag.nameLength);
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
        r->kindPending = true;
        r->pendingKind.assign(tag.name, tag.nameLength);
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
  if (r->kindPending) ResolvePendingKind(r, "noChild", 7);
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
  if (!IsWithinXmlBounds(text) || document.Parse(text.c_str()) != tinyxml2::XML_SUCCESS) {
    return PartOutcome::kNotParsed;
  }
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

// True when NormalizePartText would leave the text as it is, so that the
// raw bytes the revision walk reads are also what the load's rules read.
bool IsNormalPartText(const std::string& text) {
  if (!StartsWith(text, "<?xml") || !HasUtf8Form(text)) return false;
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

// ---------------------------------------------------------------- parts in pieces

// Inflated bytes handed to the scan at a time: small enough to stay in the
// memory the process already has, large enough to make the calls cheap.
constexpr size_t kPieceSize = 256 * 1024;

// IsNormalPartText over a text that arrives in pieces: its first five bytes,
// whether "UTF-8" stands before the first "?>", and the UTF-8 check. Only a
// few bytes are kept between pieces, for tokens that straddle two of them.
struct NormalCheck {
  std::string start;  // the first five bytes
  std::string carry;  // the last bytes of the text so far
  bool declarationClosed = false;
  bool utf8BeforeClose = false;
  Utf8FormCheck utf8;
  void Add(const char* data, size_t size) {
    utf8.Add(data, size);
    if (start.size() < 5) start.append(data, std::min(size, 5 - start.size()));
    if (declarationClosed) return;
    std::string joined = carry;
    joined.append(data, size);
    const size_t close = joined.find("?>");
    const size_t utf8At = joined.find("UTF-8");
    if (close != std::string::npos) {
      declarationClosed = true;
      if (utf8At != std::string::npos && utf8At + 5 <= close + 2) utf8BeforeClose = true;
      carry.clear();
      return;
    }
    if (utf8At != std::string::npos) utf8BeforeClose = true;
    carry = joined.substr(joined.size() > 4 ? joined.size() - 4 : 0);
  }
  bool Normal() const {
    if (start.compare(0, 5, "<?xml") != 0 || start.size() < 5 || !utf8.HasUtf8Form()) return false;
    return !declarationClosed || utf8BeforeClose;
  }
};

// One part read in pieces through the element scan.
struct StreamedPart {
  bool extracted = false;  // the whole entry inflated and checked
  bool empty = true;
  bool stopped = false;  // a start handler saw the stop request
  XmlScanOutcome outcome = XmlScanOutcome::kAccepted;
  bool normal = false;  // NormalizePartText would leave it unchanged (when checked)
};

// The memory a walk reads its parts through, kept from part to part.
struct PieceMemory {
  std::vector<char> piece = std::vector<char>(kPieceSize);
};

StreamedPart StreamWordPart(const PackageArchive& archive, uint64_t index, bool checkNormal, PartReading* reading,
                            PieceMemory* memory) {
  StreamedPart part;
  const XmlElementHandlers handlers{reading, &OnElementStart, &OnElementEnd};
  XmlScanState scan;
  NormalCheck normal;
  bool textEnded = false;  // the first NUL byte was met: tinyxml2 reads no further
  size_t lastKept = 0;     // what the scan has yet to read, at the front of the buffer
  auto feed = [&](const char* data, size_t size, bool last, size_t* keep) {
    size_t consumed = 0;
    part.outcome = ScanXmlPiece(&scan, data, size, last, handlers, &consumed);
    if (part.outcome == XmlScanOutcome::kAccepted && !last) *keep = size - consumed;
  };
  part.extracted = ReadPackageEntryPieces(
      archive, index, &memory->piece, [&](const char* data, size_t size, size_t fresh, size_t* keep) {
        if (fresh > 0) part.empty = false;
        if (checkNormal) normal.Add(data + size - fresh, fresh);
        if (textEnded || part.outcome != XmlScanOutcome::kAccepted) return true;  // read on for the checks
        // Only the fresh bytes can hold the first NUL: what was kept had none.
        const void* nul = std::memchr(data + size - fresh, '\0', fresh);
        if (nul) {
          textEnded = true;
          feed(data, static_cast<size_t>(static_cast<const char*>(nul) - data), true, keep);
        } else {
          feed(data, size, false, keep);
        }
        if (part.outcome == XmlScanOutcome::kEnded) {
          part.stopped = true;
          return false;
        }
        if (part.outcome != XmlScanOutcome::kAccepted) *keep = 0;
        lastKept = *keep;
        return true;
      });
  if (part.stopped) return part;
  if (part.extracted && !part.empty && !textEnded && part.outcome == XmlScanOutcome::kAccepted) {
    // The end of the text: what is still unread is handed over once more.
    size_t unused = 0;
    const std::vector<char>& kept = memory->piece;
    feed(kept.data(), lastKept, true, &unused);
    if (part.outcome == XmlScanOutcome::kEnded) part.stopped = true;
  }
  part.normal = checkNormal && normal.Normal();
  return part;
}

// The tree's reading of a part the scan left undecided, as every part was
// read before: tinyxml2 over the whole text.
PartOutcome ReadPartTree(const std::string& text, RevisionData* revisions) {
  tinyxml2::XMLDocument document;
  if (!IsWithinXmlBounds(text) || document.Parse(text.c_str()) != tinyxml2::XML_SUCCESS) {
    return PartOutcome::kNotParsed;
  }
  bool stopped = false;
  VisitRevisionElements(document.FirstChildElement(), revisions, &stopped);
  return stopped ? PartOutcome::kStopped : PartOutcome::kRead;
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

  PieceMemory memory;
  const uint64_t count = PackageEntryCount(archive);
  for (uint64_t i = 0; i < count && !stopped; ++i) {
    if (IsStopRequested()) {
      stopped = true;
      break;
    }
    std::string name;
    if (!PackageEntryName(archive, i, &name)) continue;
    const bool wordPart = IsWordXmlPartName(name);
    const bool document = static_cast<int64_t>(i) == documentIndex;
    if (!wordPart && !document) continue;
    if (!wordPart) {
      // A main document under a name the walk does not visit (another case).
      std::string text;
      walk.hiddenText = ExtractPackageEntry(archive, i, &text) && HiddenTextOfDocumentBytes(std::move(text));
      walk.hiddenTextKnown = true;
      continue;
    }
    PartReading reading;
    reading.wantHiddenText = document;
    const StreamedPart part = StreamWordPart(archive, i, document, &reading, &memory);
    if (part.stopped) {
      stopped = true;  // what this part had shown so far is dropped with it
      break;
    }
    if (!part.extracted || part.empty) {
      // Skipped by the walk; for the load's rules an unreadable or empty
      // main document hides nothing.
      if (document) walk.hiddenTextKnown = true;
      continue;
    }
    if (part.outcome == XmlScanOutcome::kAccepted && (!document || part.normal)) {
      AddPartRevisions(reading.revisions, &walk.revisions);
      if (document) {
        walk.hiddenText = reading.hiddenText;
        walk.hiddenTextKnown = true;
      }
      continue;
    }
    // Rare: the whole text is needed, for the tree or for normalising.
    std::string text;
    if (!ExtractPackageEntry(archive, i, &text)) {
      if (document) walk.hiddenTextKnown = true;
      continue;
    }
    if (part.outcome == XmlScanOutcome::kAccepted) {
      AddPartRevisions(reading.revisions, &walk.revisions);
    } else {
      RevisionData tree;
      const PartOutcome outcome = ReadPartTree(text, &tree);
      if (outcome != PartOutcome::kNotParsed) AddPartRevisions(tree, &walk.revisions);
      if (outcome == PartOutcome::kStopped) stopped = true;
    }
    if (document) {
      walk.hiddenText = HiddenTextOfDocumentBytes(std::move(text));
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
  if (index < 0) return false;
  PartReading reading;
  reading.stopAware = false;
  reading.wantHiddenText = true;
  PieceMemory memory;
  const StreamedPart part = StreamWordPart(archive, static_cast<uint64_t>(index), true, &reading, &memory);
  if (!part.extracted) return false;
  if (part.outcome == XmlScanOutcome::kAccepted && part.normal) return reading.hiddenText;
  std::string text;
  return ExtractPackageEntry(archive, static_cast<uint64_t>(index), &text) &&
         HiddenTextOfDocumentBytes(std::move(text));
}
