#include "analysis/field_evaluation.h"

#include <utility>

#include "analysis/dates.h"
#include "analysis/document_cache.h"
#include "analysis/word_parts_walk.h"
#include "host/translation.h"
#include "package/word_package_names.h"
#include "plugin/field_catalogue.h"
#include "plugin/stop_flag.h"

namespace {

FieldValue TextValue(const std::string& text) {
  FieldValue value;
  if (!text.empty()) {
    value.kind = FieldValueKind::Text;
    value.text = text;
  }
  return value;
}

FieldValue IntegerValue(int32_t number) {
  FieldValue value;
  value.kind = FieldValueKind::Integer;
  value.integer = number;
  return value;
}

FieldValue NonZeroIntegerValue(int32_t number) { return number == 0 ? FieldValue() : IntegerValue(number); }

FieldValue BooleanValue(bool flag) {
  FieldValue value;
  value.kind = FieldValueKind::Boolean;
  value.boolean = flag;
  return value;
}

FieldValue DateValue(const std::string& text) {
  FieldValue value;
  uint64_t time = 0;
  if (!text.empty() && ParseW3cdtf(text, &time)) {
    value.kind = FieldValueKind::DateTime;
    value.dateTime = time;
  }
  return value;
}

bool IsRevisionField(int fieldIndex) {
  return fieldIndex == FIELD_CONTAINS_TRACKED_CHANGES ||
         (fieldIndex >= FIELD_TRACKED_CHANGES_AUTHORS && fieldIndex <= FIELD_TOTAL_FORMATTING_CHANGES);
}

// What the word-part walk gives: kept from an earlier walk of this load, or
// walked now (outside the cache lock) and kept when nothing stopped it. The
// walk also reads the main document's hidden-text flag when that is not
// known yet; a stop cannot spoil that flag, which is then read on its own.
struct WalkedValues {
  RevisionData revisions;
  bool hiddenText = false;
};

WalkedValues WalkedValuesOf(const std::string& path, const DocumentInfo& snapshot, bool hiddenTextKnown,
                            bool needHiddenText) {
  WalkedValues values;
  values.hiddenText = snapshot.hiddenText;
  if (snapshot.revisionsKnown && (hiddenTextKnown || !needHiddenText)) {
    values.revisions = snapshot.revisions;
    return values;
  }
  if (snapshot.revisionsKnown) {
    values.revisions = snapshot.revisions;
    values.hiddenText = ReadMainDocumentHiddenText(path);
    StoreHiddenText(path, snapshot.loadGeneration, values.hiddenText);
    return values;
  }
  WordPartsWalk walk = WalkWordParts(path, !hiddenTextKnown);
  if (walk.complete) StoreRevisionData(path, snapshot.loadGeneration, walk.revisions);
  if (!hiddenTextKnown) {
    if (!walk.hiddenTextKnown && needHiddenText) {
      walk.hiddenText = ReadMainDocumentHiddenText(path);
      walk.hiddenTextKnown = true;
    }
    if (walk.hiddenTextKnown) {
      StoreHiddenText(path, snapshot.loadGeneration, walk.hiddenText);
      values.hiddenText = walk.hiddenText;
    }
  }
  values.revisions = std::move(walk.revisions);
  return values;
}

// Set order, ", " between names. A set holding only the empty name still
// gives a text value (an empty one), as any set that is not empty does.
FieldValue AuthorsValue(const std::set<std::string>& authors) {
  FieldValue value;
  if (authors.empty()) return value;
  value.kind = FieldValueKind::Text;
  bool first = true;
  for (const std::string& author : authors) {
    if (!first) value.text += ", ";
    value.text += author;
    first = false;
  }
  return value;
}

// What one field request copies out of the cached record: the value it
// shows and what the word-part walk needs, nothing else.
struct FieldInputs {
  int fieldIndex = -1;
  DocumentInfo d;
  bool hiddenTextKnown = false;
};

void CopyFieldInputs(void* context, const DocumentInfo& r, bool hiddenTextKnown) {
  FieldInputs& in = *static_cast<FieldInputs*>(context);
  DocumentInfo& d = in.d;
  in.hiddenTextKnown = hiddenTextKnown;
  d.loadGeneration = r.loadGeneration;
  d.hiddenText = r.hiddenText;
  d.revisionsKnown = r.revisionsKnown;
  if (r.revisionsKnown && IsRevisionField(in.fieldIndex)) {
    d.revisions.hasTrackedChanges = r.revisions.hasTrackedChanges;
    const RevisionStatistics& from = r.revisions.statistics;
    RevisionStatistics& to = d.revisions.statistics;
    to.insertions = from.insertions;
    to.deletions = from.deletions;
    to.moves = from.moves;
    to.formattingChanges = from.formattingChanges;
    to.total = from.total;
    if (in.fieldIndex == FIELD_TRACKED_CHANGES_AUTHORS) d.revisions.authors = r.revisions.authors;
  }
  switch (in.fieldIndex) {
    case FIELD_TITLE:
      d.title = r.title;
      break;
    case FIELD_SUBJECT:
      d.subject = r.subject;
      break;
    case FIELD_AUTHOR:
      d.author = r.author;
      break;
    case FIELD_MANAGER:
      d.manager = r.manager;
      break;
    case FIELD_COMPANY:
      d.company = r.company;
      break;
    case FIELD_KEYWORDS:
      d.keywords = r.keywords;
      break;
    case FIELD_COMMENTS:
      d.description = r.description;
      break;
    case FIELD_HYPERLINK_BASE:
      d.hyperlinkBase = r.hyperlinkBase;
      break;
    case FIELD_TEMPLATE:
      d.templateName = r.templateName;
      break;
    case FIELD_CREATED:
      d.created = r.created;
      break;
    case FIELD_MODIFIED:
      d.modified = r.modified;
      break;
    case FIELD_PRINTED:
      d.lastPrinted = r.lastPrinted;
      break;
    case FIELD_LAST_SAVED_BY:
      d.lastModifiedBy = r.lastModifiedBy;
      break;
    case FIELD_REVISION_NUMBER:
      d.revision = r.revision;
      break;
    case FIELD_TOTAL_EDITING_TIME:
      d.totalTime = r.totalTime;
      break;
    case FIELD_PAGES:
      d.pages = r.pages;
      break;
    case FIELD_PARAGRAPHS:
      d.paragraphs = r.paragraphs;
      break;
    case FIELD_LINES:
      d.lines = r.lines;
      break;
    case FIELD_WORDS:
      d.words = r.words;
      break;
    case FIELD_CHARACTERS:
      d.characters = r.characters;
      break;
    case FIELD_COMPATIBILITY_MODE:
      d.compatibilityMode = r.compatibilityMode;
      break;
    case FIELD_NUMBER_OF_COMMENTS:
      d.commentCount = r.commentCount;
      break;
    case FIELD_DOCUMENT_PROTECTION:
      d.protectionKey = r.protectionKey;
      break;
    case FIELD_AUTO_UPDATE_STYLES:
      d.linkStyles = r.linkStyles;
      break;
    case FIELD_ANONYMISATION:
      d.anonymisation = r.anonymisation;
      break;
    case FIELD_TRACK_CHANGES_ENABLED_DISABLED:
      d.trackRevisions = r.trackRevisions;
      break;
    default:
      break;
  }
}

}  // namespace

FieldValue EvaluateField(const std::string& path, int fieldIndex) {
  if (!IsWordPackageName(path)) return FieldValue();
  // The private copy of what this field needs, taken in the same hold of the
  // cache lock as a load on a miss.
  FieldInputs inputs;
  inputs.fieldIndex = fieldIndex;
  PickFromCachedDocument(path, &CopyFieldInputs, &inputs);
  const DocumentInfo& d = inputs.d;
  const bool hiddenTextKnown = inputs.hiddenTextKnown;

  if (fieldIndex >= FIELD_TOTAL_REVISIONS && fieldIndex <= FIELD_TOTAL_FORMATTING_CHANGES && IsStopRequested()) {
    return FieldValue();
  }
  WalkedValues walked;
  if (IsRevisionField(fieldIndex) || (fieldIndex == FIELD_HIDDEN_TEXT && !hiddenTextKnown)) {
    walked = WalkedValuesOf(path, d, hiddenTextKnown, fieldIndex == FIELD_HIDDEN_TEXT);
  } else {
    walked.hiddenText = d.hiddenText;
  }
  const RevisionData& revisions = walked.revisions;
  const RevisionStatistics& s = revisions.statistics;

  switch (fieldIndex) {
    case FIELD_TITLE:
      return TextValue(d.title);
    case FIELD_SUBJECT:
      return TextValue(d.subject);
    case FIELD_AUTHOR:
      return TextValue(d.author);
    case FIELD_MANAGER:
      return TextValue(d.manager);
    case FIELD_COMPANY:
      return TextValue(d.company);
    case FIELD_KEYWORDS:
      return TextValue(d.keywords);
    case FIELD_COMMENTS:
      return TextValue(d.description);
    case FIELD_HYPERLINK_BASE:
      return TextValue(d.hyperlinkBase);
    case FIELD_TEMPLATE:
      return TextValue(d.templateName);
    case FIELD_CREATED:
      return DateValue(d.created);
    case FIELD_MODIFIED:
      return DateValue(d.modified);
    case FIELD_PRINTED:
      return DateValue(d.lastPrinted);
    case FIELD_LAST_SAVED_BY:
      return TextValue(d.lastModifiedBy);
    case FIELD_REVISION_NUMBER:
      return IntegerValue(d.revision);
    case FIELD_TOTAL_EDITING_TIME:
      return IntegerValue(d.totalTime);
    case FIELD_PAGES:
      return NonZeroIntegerValue(d.pages);
    case FIELD_PARAGRAPHS:
      return NonZeroIntegerValue(d.paragraphs);
    case FIELD_LINES:
      return NonZeroIntegerValue(d.lines);
    case FIELD_WORDS:
      return NonZeroIntegerValue(d.words);
    case FIELD_CHARACTERS:
      return NonZeroIntegerValue(d.characters);
    case FIELD_COMPATIBILITY_MODE:
      return BooleanValue(d.compatibilityMode);
    case FIELD_HIDDEN_TEXT:
      return BooleanValue(walked.hiddenText);
    case FIELD_NUMBER_OF_COMMENTS:
      return IntegerValue(d.commentCount);
    case FIELD_DOCUMENT_PROTECTION: {
      FieldValue value;
      value.kind = FieldValueKind::Text;
      value.text = TranslatePluginText(d.protectionKey);
      return value;
    }
    case FIELD_AUTO_UPDATE_STYLES:
      return IntegerValue(d.linkStyles ? 0 : 1);
    case FIELD_ANONYMISATION:
      return IntegerValue(d.anonymisation);
    case FIELD_CONTAINS_TRACKED_CHANGES:
      return BooleanValue(revisions.hasTrackedChanges);
    case FIELD_TRACK_CHANGES_ENABLED_DISABLED:
      return IntegerValue(d.trackRevisions ? 0 : 1);
    case FIELD_TRACKED_CHANGES_AUTHORS:
      return AuthorsValue(revisions.authors);
    case FIELD_TOTAL_REVISIONS:
      return IntegerValue(s.total);
    case FIELD_TOTAL_INSERTIONS:
      return IntegerValue(s.insertions);
    case FIELD_TOTAL_DELETIONS:
      return IntegerValue(s.deletions);
    case FIELD_TOTAL_MOVES:
      return IntegerValue(s.moves);
    case FIELD_TOTAL_FORMATTING_CHANGES:
      return IntegerValue(s.formattingChanges);
    default:
      return FieldValue();
  }
}
