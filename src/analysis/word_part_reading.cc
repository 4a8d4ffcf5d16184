#include "analysis/word_part_reading.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "analysis/properties_reader.h"
#include "analysis/revision_vocabulary.h"
#include "package/part_encoding.h"
#include "package/xml_parsing.h"
#include "xml/xml_tree_names.h"

using tinyxml2::XMLElement;

namespace {

constexpr XmlName kAuthor = {XmlNamespace::kWordprocessing, "author"};
constexpr XmlName kOriginalAuthor = {XmlNamespace::kWordprocessing, "originalAuthor"};

// For a tag that comes without scopes: every prefix keeps its conventional meaning.
const XmlNamespaceScopes kNoDeclarations;

void ReadAuthors(const XMLElement* element, std::set<std::string>* authors) {
  if (const char* author = TreeAttribute(element, kAuthor)) authors->insert(author);
  if (const char* original = TreeAttribute(element, kOriginalAuthor)) authors->insert(original);
}

// The roles of a tree's element, found by its namespace.
unsigned TreeRevisionRoles(const XMLElement* element) {
  const char* name = element->Name();
  const char* colon = std::strchr(name, ':');
  const char* local = colon ? colon + 1 : name;
  const unsigned roles = RevisionRolesOfLocalName(local, std::strlen(local));
  if (roles == kNone || TreeElementNamespace(element, XmlNamespace::kNone) != XmlNamespace::kWordprocessing) {
    return kNone;
  }
  return roles;
}

// A formatting kind is keyed by the names as the format writes them, so
// that a part under another prefix adds no kind of its own.
std::string TreeKindName(const XMLElement* element) {
  if (!element) return "noChild";
  if (TreeElementNamespace(element, XmlNamespace::kNone) != XmlNamespace::kWordprocessing) return element->Name();
  const char* colon = std::strchr(element->Name(), ':');
  return std::string("w:") + (colon ? colon + 1 : element->Name());
}

// The three scans in one descent. Unlike the lone change detector it goes on
// after the first change; the flag it ends with is the same.
void VisitRevisionElements(const XMLElement* element, RevisionData* data, const std::atomic<bool>& stop,
                           bool* stopped) {
  if (!element) return;
  if (stop.load(std::memory_order_relaxed)) {
    *stopped = true;
    return;
  }
  const unsigned roles = TreeRevisionRoles(element);
  if (roles != kNone) {
    if (roles & kChange) data->hasTrackedChanges = true;
    if (roles & kFormatting) {
      AddFormattingKind(TreeKindName(element) + ":" + TreeKindName(element->FirstChildElement()), &data->statistics);
    } else {
      CountRevisionElement(element->Name(), nullptr, roles, &data->statistics);
    }
    if (roles & kAuthorRead) ReadAuthors(element, &data->authors);
  }
  for (const XMLElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
    VisitRevisionElements(child, data, stop, stopped);
  }
}

// The name of a tag as a formatting kind holds it (see TreeKindName).
void AppendKindName(const XmlStartTag& tag, std::string* kind) {
  const char* colon = XmlNameColon(tag.name, tag.nameLength);
  if (colon && tag.scopes &&
      ResolveXmlPrefix(*tag.scopes, std::string_view(tag.name, static_cast<size_t>(colon - tag.name))) ==
          XmlNamespace::kWordprocessing) {
    *kind += "w:";
    kind->append(colon + 1, static_cast<size_t>(tag.name + tag.nameLength - colon - 1));
  } else if (!colon && tag.scopes && ResolveXmlPrefix(*tag.scopes, "") == XmlNamespace::kWordprocessing) {
    *kind += "w:";
    kind->append(tag.name, tag.nameLength);
  } else {
    kind->append(tag.name, tag.nameLength);
  }
}

// Counts the kind spelled in r->pendingKind, which keeps its room from kind
// to kind: a part repeats its few kinds thousands of times, and a kind such
// as "w:rPrChange:w:rPr" is too long for a string's own room.
void CountPendingKind(PartReading* r) {
  std::set<std::string>& kinds = r->revisions.statistics.formattingKinds;
  if (kinds.find(r->pendingKind) == kinds.end()) AddFormattingKind(r->pendingKind, &r->revisions.statistics);
  r->pendingKind.clear();
}

void ResolvePendingKind(PartReading* r, const XmlStartTag* child) {
  r->pendingKind += ':';
  if (child) {
    AppendKindName(*child, &r->pendingKind);
  } else {
    r->pendingKind += "noChild";
  }
  CountPendingKind(r);
  r->kindPending = false;
}

// A tag's name split once, its prefix resolved only when asked and then once.
struct TagName {
  const XmlStartTag& tag;
  const char* colon;
  const char* local;
  size_t localLength;
  int space = -1;  // the prefix's XmlNamespace once resolved
  bool LocalIs(const char* name, size_t length) const {
    if (localLength != length) return false;
    for (size_t i = 0; i < length; ++i) {
      if (local[i] != name[i]) return false;
    }
    return true;
  }
  XmlNamespace Space() {
    if (space < 0) {
      const size_t prefixLength = colon ? static_cast<size_t>(colon - tag.name) : 0;
      space = static_cast<int>(
          ResolveXmlPrefix(tag.scopes ? *tag.scopes : kNoDeclarations, std::string_view(tag.name, prefixLength)));
    }
    return static_cast<XmlNamespace>(space);
  }
  // The element `local` of WordprocessingML, as XmlTagIs tells it.
  bool IsWord(const char* local, size_t length) {
    return tag.scopes && LocalIs(local, length) && Space() == XmlNamespace::kWordprocessing;
  }
};

// w:author and w:originalAuthor, the first attribute of each name, as
// FindXmlAttributeNamed finds them, in one pass over the tag's attributes:
// a local name is compared before its prefix is resolved.
void ReadTagAuthors(const XmlStartTag& tag, PartReading* r) {
  std::set<std::string>* authors = &r->revisions.authors;
  if (!tag.attributeList) {
    std::string value;
    if (FindXmlAttributeNamed(tag, kAuthor, &value)) authors->insert(value);
    if (FindXmlAttributeNamed(tag, kOriginalAuthor, &value)) authors->insert(value);
    return;
  }
  if (!tag.scopes) return;
  bool authorSeen = false;
  bool originalSeen = false;
  std::string value;
  for (size_t i = 0; i < tag.attributeCount && !(authorSeen && originalSeen); ++i) {
    const XmlAttributeSpan& attribute = tag.attributeList[i];
    const char* colon = XmlNameColon(attribute.name, attribute.nameLength);
    if (!colon) continue;  // an unprefixed attribute is in no namespace
    const std::string_view local(colon + 1, static_cast<size_t>(attribute.name + attribute.nameLength - colon - 1));
    bool* seen = nullptr;
    if (local == kAuthor.local) {
      seen = &authorSeen;
    } else if (local == kOriginalAuthor.local) {
      seen = &originalSeen;
    }
    if (!seen || *seen) continue;
    const std::string_view prefix(attribute.name, static_cast<size_t>(colon - attribute.name));
    if (ResolveXmlPrefix(*tag.scopes, prefix) != XmlNamespace::kWordprocessing) continue;
    *seen = true;
    const std::string_view written(attribute.value, attribute.valueLength);
    const size_t filled = std::min(r->recentAuthorCount, PartReading::kRecentAuthors);
    bool recent = false;
    for (size_t k = 0; k < filled && !recent; ++k) recent = r->recentAuthors[k] == written;
    if (recent) continue;
    DecodeXmlAttribute(attribute, &value);
    authors->insert(value);
    r->recentAuthors[r->recentAuthorCount % PartReading::kRecentAuthors].assign(written.data(), written.size());
    ++r->recentAuthorCount;
  }
}

// The hidden-text rule's path, element by element from the root. Only a
// part's first body and a run's first property set count.
struct PathStep {
  const char* local;
  size_t length;
};
constexpr PathStep kHiddenTextPath[] = {{"document", 8}, {"body", 4}, {"p", 1}, {"r", 1}, {"rPr", 3}, {"vanish", 6}};
constexpr int kHiddenTextDepth = 6;

// The step the path can take next, or null when none can.
const PathStep* NextPathStep(const PartReading& r) {
  const int next = r.chain + 1;
  if (next > kHiddenTextDepth || (next == 2 && r.bodySeen) || (next == 5 && r.runPropertiesSeen)) return nullptr;
  return &kHiddenTextPath[next - 1];
}

// The interest names the next step (UpdateInterest keeps it so after every
// tag): it is not looked up again here.
void FollowHiddenTextPath(PartReading* r, TagName& name) {
  const int depth = name.tag.depth;
  const XmlTagInterest& next = r->interest;
  if (depth != next.pathDepth || !name.IsWord(next.pathLocal, next.pathLocalLength)) return;
  switch (depth) {
    case 2:
      r->bodySeen = true;
      break;
    case 4:
      r->runPropertiesSeen = false;
      break;
    case 5:
      r->runPropertiesSeen = true;
      break;
    case kHiddenTextDepth:
      r->hiddenText = true;
      return;
    default:
      break;
  }
  r->chain = depth;
}

// What the handlers can use next: the vocabulary's names, the next step of
// the hidden-text path, the end of an element on it, and, while a property
// change waits for its first child, every tag. Any other tag would change
// nothing of the reading.
void UpdateInterest(PartReading* r) {
  XmlTagInterest& interest = r->interest;
  interest.everything = r->kindPending;
  interest.endsThrough = r->chain;
  interest.pathDepth = 0;
  if (!r->wantHiddenText || r->hiddenText) return;
  const PathStep* step = NextPathStep(*r);
  if (!step) return;
  interest.pathDepth = r->chain + 1;
  interest.pathLocal = step->local;
  interest.pathLocalLength = step->length;
}

bool OnElementStart(void* context, const XmlStartTag& tag) {
  PartReading* r = static_cast<PartReading*>(context);
  if (r->stop && r->stop->load(std::memory_order_relaxed)) return false;
  if (r->kindPending) ResolvePendingKind(r, &tag);
  // The local name first: only a name of the vocabulary has its prefix
  // resolved.
  const char* colon = XmlNameColon(tag.name, tag.nameLength);
  const char* local = colon ? colon + 1 : tag.name;
  const size_t localLength = tag.nameLength - static_cast<size_t>(local - tag.name);
  TagName name{tag, colon, local, localLength};
  unsigned roles = MayBeRevisionName(local, localLength) ? RevisionRolesOfLocalName(local, localLength) : kNone;
  if (roles != kNone && name.Space() != XmlNamespace::kWordprocessing) roles = kNone;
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
      AppendKindName(tag, &r->pendingKind);
      if (tag.selfClosing) {
        r->pendingKind += ":noChild";
        CountPendingKind(r);
      } else {
        r->kindPending = true;
      }
    }
    if (roles & kAuthorRead) ReadTagAuthors(tag, r);
  }
  if (r->wantHiddenText) FollowHiddenTextPath(r, name);
  UpdateInterest(r);
  return true;
}

void OnElementEnd(void* context, int depth) {
  PartReading* r = static_cast<PartReading*>(context);
  if (r->kindPending) ResolvePendingKind(r, nullptr);
  if (depth == r->chain) r->chain = depth - 1;
  UpdateInterest(r);
}

}  // namespace

XmlElementHandlers PartReadingHandlers(PartReading* reading) {
  reading->interest.localShapes = kRevisionNameShapes.of;
  reading->interest.stop = reading->stop;
  UpdateInterest(reading);
  return {reading, &OnElementStart, &OnElementEnd, &reading->interest};
}

PartOutcome ReadWordPart(const std::string& text, PartReading* reading) {
  const XmlElementHandlers handlers = PartReadingHandlers(reading);
  switch (ScanXmlElements(text, handlers)) {
    case XmlScanOutcome::kAccepted:
      return PartOutcome::kRead;
    case XmlScanOutcome::kEnded:
      return PartOutcome::kStopped;
    case XmlScanOutcome::kUndecided:
      break;
  }
  // Not in the plain form: the tree decides, as for every part before.
  const std::atomic<bool>* stop = reading->stop;
  const bool wantHiddenText = reading->wantHiddenText;
  *reading = PartReading();
  tinyxml2::XMLDocument document;
  if (!IsWithinXmlBounds(text) || document.Parse(text.c_str()) != tinyxml2::XML_SUCCESS) {
    return PartOutcome::kNotParsed;
  }
  bool stopped = false;
  if (stop) VisitRevisionElements(document.FirstChildElement(), &reading->revisions, *stop, &stopped);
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

PartOutcome ReadPartTree(const std::string& bytes, RevisionData* revisions, const std::atomic<bool>& stop) {
  // A part stored as UTF-16 is read as its UTF-8 form.
  std::string converted;
  if (DetectPartEncoding(bytes) != PartEncoding::kUtf8OrLegacy) {
    converted = bytes;
    ConvertUtf16PartToUtf8(&converted);
  }
  const std::string& text = converted.empty() ? bytes : converted;
  tinyxml2::XMLDocument document;
  if (!IsWithinXmlBounds(text) || document.Parse(text.c_str()) != tinyxml2::XML_SUCCESS) {
    return PartOutcome::kNotParsed;
  }
  bool stopped = false;
  VisitRevisionElements(document.FirstChildElement(), revisions, stop, &stopped);
  return stopped ? PartOutcome::kStopped : PartOutcome::kRead;
}
