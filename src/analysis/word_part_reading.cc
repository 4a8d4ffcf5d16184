#include "analysis/word_part_reading.h"

#include <tinyxml2.h>

#include <utility>

#include "analysis/properties_reader.h"
#include "analysis/revision_vocabulary.h"
#include "package/xml_parsing.h"

using tinyxml2::XMLElement;

namespace {

void ReadAuthors(const XMLElement* element, std::set<std::string>* authors) {
  if (const char* author = element->Attribute("w:author")) authors->insert(author);
  if (const char* original = element->Attribute("w:originalAuthor")) authors->insert(original);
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
  const unsigned roles = RevisionRolesOf(element->Name());
  if (roles != kNone) {
    if (roles & kChange) data->hasTrackedChanges = true;
    const XMLElement* first = element->FirstChildElement();
    CountRevisionElement(element->Name(), first ? first->Name() : nullptr, roles, &data->statistics);
    if (roles & kAuthorRead) ReadAuthors(element, &data->authors);
  }
  for (const XMLElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
    VisitRevisionElements(child, data, stop, stopped);
  }
}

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
  if (r->stop && r->stop->load(std::memory_order_relaxed)) return false;
  if (r->kindPending) ResolvePendingKind(r, tag.name, tag.nameLength);
  const unsigned roles = RevisionRolesOf(tag.name, tag.nameLength);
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

}  // namespace

XmlElementHandlers PartReadingHandlers(PartReading* reading) { return {reading, &OnElementStart, &OnElementEnd}; }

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

PartOutcome ReadPartTree(const std::string& text, RevisionData* revisions, const std::atomic<bool>& stop) {
  tinyxml2::XMLDocument document;
  if (!IsWithinXmlBounds(text) || document.Parse(text.c_str()) != tinyxml2::XML_SUCCESS) {
    return PartOutcome::kNotParsed;
  }
  bool stopped = false;
  VisitRevisionElements(document.FirstChildElement(), revisions, stop, &stopped);
  return stopped ? PartOutcome::kStopped : PartOutcome::kRead;
}
