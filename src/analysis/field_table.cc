/*
 * Builds the table the host's field catalogue, the evaluation and the change routing all read, one
 * row per field in FieldIndex order. Each row's FieldAccess comes from a small builder template
 * keyed by one DocumentInfo member pointer, so the same pointer yields three things. It yields the
 * copy function that takes that member out of the cached record under the cache lock, the store
 * function the load writes it with, and the value function that turns the copied member into a
 * FieldValue. Walked rows copy nothing and make their value from the revision data or hidden-text
 * flag that EvaluateField puts in FieldSources. FindFieldDefinition maps an index straight to its
 * row.
 */
#include "analysis/field_table.h"

#include <set>
#include <utility>

#include "analysis/dates.h"
#include "analysis/field_parts.h"
#include "package/package_reader.h"

namespace {

// ---------------------------------------------------------------- values

FieldValue TextValue(const std::string& text) {
  FieldValue value;
  // An empty text gives the Empty kind, so a property that is missing or blank shows nothing
  // rather than an empty text value.
  if (!text.empty()) {
    value.kind = FieldValueKind::Text;
    value.text = text;
  }
  return value;
}

// A text shown even when empty: the protection kind always has one.
FieldValue KeyValue(const std::string& key) {
  FieldValue value;
  value.kind = FieldValueKind::Text;
  value.text = key;
  return value;
}

// Always of Integer kind, so 0 is shown as 0; the revision number, editing time, comment count,
// anonymisation choice and revision counts use this.
FieldValue IntegerValue(int32_t number) {
  FieldValue value;
  value.kind = FieldValueKind::Integer;
  value.integer = number;
  return value;
}

// Zero becomes Empty, so a statistic the app properties left at 0, or that the load never set,
// shows blank instead of a misleading 0.
FieldValue NonZeroIntegerValue(int32_t number) { return number == 0 ? FieldValue() : IntegerValue(number); }

FieldValue BooleanValue(bool flag) {
  FieldValue value;
  value.kind = FieldValueKind::Boolean;
  value.boolean = flag;
  return value;
}

// A switch as a choice: the first choice when it is on.
FieldValue SwitchChoiceValue(bool on) { return IntegerValue(on ? 0 : 1); }

FieldValue DateValue(const std::string& text) {
  FieldValue value;
  uint64_t time = 0;
  // A date text ParseW3cdtf rejects gives Empty, not a zero time, so an unreadable date never
  // sorts as the earliest one.
  if (!text.empty() && ParseW3cdtf(text, &time)) {
    value.kind = FieldValueKind::DateTime;
    value.dateTime = time;
  }
  return value;
}

// Set order, ", " between names. A set holding only the empty name still
// gives a text value (an empty one), as any set that is not empty does.
FieldValue AuthorsValue(const std::set<std::string>& authors) {
  FieldValue value;
  // An empty set shows Empty. Names come in std::set byte order, so {"b", "A"} gives "A, b":
  // upper-case names sort before lower-case ones.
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

// ---------------------------------------------------------------- access

template <auto member>
void CopyMember(const DocumentInfo& from, DocumentInfo* to) {
  // Copies just this one member, so the request's private DocumentInfo holds only what this field
  // shows and the cache lock is held briefly.
  to->*member = from.*member;
}

// Walked fields take nothing from the record: their value comes from FieldSources, which
// EvaluateField fills from the walk or the record's own flags.
void CopyNothing(const DocumentInfo&, DocumentInfo*) {}

// Takes the text by value and moves it in, so a load handing over a temporary does not copy it
// twice.
template <std::string DocumentInfo::*member>
void StoreText(std::string text, DocumentInfo* record) {
  record->*member = std::move(text);
}

template <int32_t DocumentInfo::*member>
void StoreNumber(int32_t number, DocumentInfo* record) {
  record->*member = number;
}

template <bool DocumentInfo::*member>
void StoreFlag(bool flag, DocumentInfo* record) {
  record->*member = flag;
}

// Reads the member from sources.record, the private copy, so the copy function must have filled
// that same member. The builders below guarantee this by passing one template argument to both.
template <auto member, auto make>
FieldValue MakeFromRecord(const FieldSources& sources) {
  return make(sources.record.*member);
}

/// A text property read from its element.
template <std::string DocumentInfo::*member>
constexpr FieldAccess Text() {
  // Aggregate order is copy, storeText, storeNumber, storeFlag, value; each builder sets at most
  // one store, as the table test requires.
  return {&CopyMember<member>, &StoreText<member>, nullptr, nullptr, &MakeFromRecord<member, TextValue>};
}

/// A date property, kept as its text and parsed when shown.
template <std::string DocumentInfo::*member>
constexpr FieldAccess Date() {
  return {&CopyMember<member>, &StoreText<member>, nullptr, nullptr, &MakeFromRecord<member, DateValue>};
}

/// A number property, shown also when 0.
template <int32_t DocumentInfo::*member>
constexpr FieldAccess Number() {
  // Unlike Count below, 0 shows as a number: a revision number or editing time of 0 is a real
  // value.
  return {&CopyMember<member>, nullptr, &StoreNumber<member>, nullptr, &MakeFromRecord<member, IntegerValue>};
}

/// A statistic property, empty when 0.
template <int32_t DocumentInfo::*member>
constexpr FieldAccess Count() {
  // The same storage as Number, but 0 shows empty through NonZeroIntegerValue.
  return {&CopyMember<member>, nullptr, &StoreNumber<member>, nullptr, &MakeFromRecord<member, NonZeroIntegerValue>};
}

/// A settings switch shown as a two-way choice.
template <bool DocumentInfo::*member>
constexpr FieldAccess Switch() {
  // Switches map on to choice 0 and off to choice 1, matching the order of their units, so
  // "Yes|No" shows Yes for a set flag.
  return {&CopyMember<member>, nullptr, nullptr, &StoreFlag<member>, &MakeFromRecord<member, SwitchChoiceValue>};
}

/// A value the load works out by its own rule.
template <auto member, auto make>
constexpr FieldAccess Derived() {
  // No store function: the load works the member out itself, such as the protection key or comment
  // count, and only the copy and value are shared.
  return {&CopyMember<member>, nullptr, nullptr, nullptr, &MakeFromRecord<member, make>};
}

// The flag is the one EvaluateField resolved: the cached one when known, otherwise the one the
// walk or a separate read gave.
FieldValue HiddenTextOf(const FieldSources& sources) { return BooleanValue(sources.hiddenText); }

FieldValue ChangeFlagOf(const FieldSources& sources) { return BooleanValue(sources.revisions.hasTrackedChanges); }

FieldValue AuthorsOf(const FieldSources& sources) { return AuthorsValue(sources.revisions.authors); }

template <int32_t RevisionStatistics::*member>
FieldValue RevisionCount(const FieldSources& sources) {
  // A complete walk with no changes shows 0 here; the empty value for a stopped count comes from
  // EvaluateField returning before the walk, not from this function.
  return IntegerValue(sources.revisions.statistics.*member);
}

/// A value of the word-part walk.
template <FieldValue (*make)(const FieldSources&)>
constexpr FieldAccess Walked() {
  // Copy is CopyNothing rather than null, so EvaluateField can call copy on every row without a
  // check.
  return {&CopyNothing, nullptr, nullptr, nullptr, make};
}

constexpr FieldType kText = FieldType::kText;
constexpr FieldType kDate = FieldType::kDateTime;
constexpr FieldType kNumber = FieldType::kNumber;
constexpr FieldType kBoolean = FieldType::kBoolean;
constexpr FieldType kChoice = FieldType::kChoice;
constexpr FieldEditing kFixed = FieldEditing::kReadOnly;
constexpr FieldEditing kEditable = FieldEditing::kEditable;
constexpr FieldEditing kDialog = FieldEditing::kDialog;
// These are the only two sortOrder values; the table test rejects any other.
constexpr int kSmallestFirst = 1;
constexpr int kLargestFirst = -1;
constexpr WalkNeed kNoWalk = WalkNeed::kNone;

using D = DocumentInfo;
using S = RevisionStatistics;
using R = ChangeRoute;

}  // namespace

// Row i must carry index i, since FindFieldDefinition returns &kFieldTable[i] without a search.
// The part column is taken from kFieldParts so the load and a change agree on the part. A null
// element marks a field no single element holds. Only the protection row is translated; its
// English key is delivered through KeyValue even when empty.
const FieldDefinition kFieldTable[kFieldCount] = {
    {FIELD_TITLE, "Title", "", kText, kEditable, kSmallestFirst, "FIELD_TITLE", kFieldParts[FIELD_TITLE], "dc:title",
     false, kNoWalk, Text<&D::title>(), R::kComparedText},
    {FIELD_SUBJECT, "Subject", "", kText, kEditable, kSmallestFirst, "FIELD_SUBJECT", kFieldParts[FIELD_SUBJECT],
     "dc:subject", false, kNoWalk, Text<&D::subject>(), R::kComparedText},
    {FIELD_AUTHOR, "Author", "", kText, kEditable, kSmallestFirst, "FIELD_AUTHOR", kFieldParts[FIELD_AUTHOR],
     "dc:creator", false, kNoWalk, Text<&D::author>(), R::kComparedText},
    {FIELD_MANAGER, "Manager", "", kText, kEditable, kSmallestFirst, "FIELD_MANAGER", kFieldParts[FIELD_MANAGER],
     "Manager", false, kNoWalk, Text<&D::manager>(), R::kComparedText},
    {FIELD_COMPANY, "Company", "", kText, kEditable, kSmallestFirst, "FIELD_COMPANY", kFieldParts[FIELD_COMPANY],
     "Company", false, kNoWalk, Text<&D::company>(), R::kComparedText},
    {FIELD_KEYWORDS, "Keywords", "", kText, kEditable, kSmallestFirst, "FIELD_KEYWORDS", kFieldParts[FIELD_KEYWORDS],
     "cp:keywords", false, kNoWalk, Text<&D::keywords>(), R::kComparedText},
    {FIELD_COMMENTS, "Comments", "", kText, kEditable, kSmallestFirst, "FIELD_COMMENTS", kFieldParts[FIELD_COMMENTS],
     "dc:description", false, kNoWalk, Text<&D::description>(), R::kComparedText},
    {FIELD_HYPERLINK_BASE, "Hyperlink base", "", kText, kEditable, kSmallestFirst, "FIELD_HYPERLINK_BASE",
     kFieldParts[FIELD_HYPERLINK_BASE], "HyperlinkBase", false, kNoWalk, Text<&D::hyperlinkBase>(), R::kComparedText},
    {FIELD_TEMPLATE, "Template", "", kText, kFixed, kSmallestFirst, "FIELD_TEMPLATE", kFieldParts[FIELD_TEMPLATE],
     "Template", false, kNoWalk, Text<&D::templateName>(), R::kNotSupported},
    {FIELD_CREATED, "Created", "", kDate, kEditable, kLargestFirst, "FIELD_CREATED", kFieldParts[FIELD_CREATED],
     "dcterms:created", false, kNoWalk, Date<&D::created>(), R::kDate},
    {FIELD_MODIFIED, "Modified", "", kDate, kEditable, kLargestFirst, "FIELD_MODIFIED", kFieldParts[FIELD_MODIFIED],
     "dcterms:modified", false, kNoWalk, Date<&D::modified>(), R::kDate},
    {FIELD_PRINTED, "Printed", "", kDate, kEditable, kLargestFirst, "FIELD_PRINTED", kFieldParts[FIELD_PRINTED],
     "cp:lastPrinted", false, kNoWalk, Date<&D::lastPrinted>(), R::kDate},
    {FIELD_LAST_SAVED_BY, "Last saved by", "", kText, kEditable, kSmallestFirst, "FIELD_LAST_SAVED_BY",
     kFieldParts[FIELD_LAST_SAVED_BY], "cp:lastModifiedBy", false, kNoWalk, Text<&D::lastModifiedBy>(), R::kText},
    {FIELD_REVISION_NUMBER, "Revision number", "", kNumber, kEditable, kLargestFirst, "FIELD_REVISION_NUMBER",
     kFieldParts[FIELD_REVISION_NUMBER], "cp:revision", false, kNoWalk, Number<&D::revision>(), R::kNumber},
    {FIELD_TOTAL_EDITING_TIME, "Total editing time", "min", kNumber, kEditable, kLargestFirst,
     "FIELD_TOTAL_EDITING_TIME", kFieldParts[FIELD_TOTAL_EDITING_TIME], "TotalTime", false, kNoWalk,
     Number<&D::totalTime>(), R::kNumber},
    {FIELD_PAGES, "Pages", "", kNumber, kFixed, kLargestFirst, "FIELD_PAGES", kFieldParts[FIELD_PAGES], "Pages", false,
     kNoWalk, Count<&D::pages>(), R::kNotSupported},
    {FIELD_PARAGRAPHS, "Paragraphs", "", kNumber, kFixed, kLargestFirst, "FIELD_PARAGRAPHS",
     kFieldParts[FIELD_PARAGRAPHS], "Paragraphs", false, kNoWalk, Count<&D::paragraphs>(), R::kNotSupported},
    {FIELD_LINES, "Lines", "", kNumber, kFixed, kLargestFirst, "FIELD_LINES", kFieldParts[FIELD_LINES], "Lines", false,
     kNoWalk, Count<&D::lines>(), R::kNotSupported},
    {FIELD_WORDS, "Words", "", kNumber, kFixed, kLargestFirst, "FIELD_WORDS", kFieldParts[FIELD_WORDS], "Words", false,
     kNoWalk, Count<&D::words>(), R::kNotSupported},
    {FIELD_CHARACTERS, "Characters", "", kNumber, kFixed, kLargestFirst, "FIELD_CHARACTERS",
     kFieldParts[FIELD_CHARACTERS], "Characters", false, kNoWalk, Count<&D::characters>(), R::kNotSupported},
    {FIELD_COMPATIBILITY_MODE, "Compatibility mode", "", kBoolean, kFixed, kSmallestFirst, "FIELD_COMPATIBILITY_MODE",
     kFieldParts[FIELD_COMPATIBILITY_MODE], nullptr, false, kNoWalk, Derived<&D::compatibilityMode, BooleanValue>(),
     R::kNotSupported},
    {FIELD_HIDDEN_TEXT, "Hidden text", "", kBoolean, kFixed, kSmallestFirst, "FIELD_HIDDEN_TEXT",
     kFieldParts[FIELD_HIDDEN_TEXT], nullptr, false, WalkNeed::kHiddenText, Walked<HiddenTextOf>(), R::kNotSupported},
    {FIELD_NUMBER_OF_COMMENTS, "Number of comments", "", kNumber, kFixed, kLargestFirst, "FIELD_NUMBER_OF_COMMENTS",
     kFieldParts[FIELD_NUMBER_OF_COMMENTS], nullptr, false, kNoWalk, Derived<&D::commentCount, IntegerValue>(),
     R::kNotSupported},
    {FIELD_DOCUMENT_PROTECTION, "Document protection", "", kText, kDialog, kSmallestFirst, "FIELD_DOCUMENT_PROTECTION",
     kFieldParts[FIELD_DOCUMENT_PROTECTION], nullptr, true, kNoWalk, Derived<&D::protectionKey, KeyValue>(),
     R::kProtection},
    {FIELD_AUTO_UPDATE_STYLES, "Auto update styles", "Yes|No", kChoice, kEditable, kSmallestFirst,
     "FIELD_AUTO_UPDATE_STYLES", kFieldParts[FIELD_AUTO_UPDATE_STYLES], "linkStyles", false, kNoWalk,
     Switch<&D::linkStyles>(), R::kAutoUpdateStyles},
    {FIELD_ANONYMISATION, "Anonymisation", "No|Personal information|Date and time|Personal information, Date and time",
     kChoice, kEditable, kSmallestFirst, "FIELD_ANONYMISATION", kFieldParts[FIELD_ANONYMISATION], nullptr, false,
     kNoWalk, Derived<&D::anonymisation, IntegerValue>(), R::kAnonymisation},
    {FIELD_CONTAINS_TRACKED_CHANGES, "Contains tracked changes", "", kBoolean, kFixed, kSmallestFirst,
     "FIELD_CONTAINS_TRACKED_CHANGES", kFieldParts[FIELD_CONTAINS_TRACKED_CHANGES], nullptr, false,
     WalkNeed::kChangeFlag, Walked<ChangeFlagOf>(), R::kNotSupported},
    {FIELD_TRACK_CHANGES_ENABLED_DISABLED, "Track changes mode", "Enabled|Disabled", kChoice, kEditable, kSmallestFirst,
     "FIELD_TRACK_CHANGES_ENABLED_DISABLED", kFieldParts[FIELD_TRACK_CHANGES_ENABLED_DISABLED], "trackRevisions", false,
     kNoWalk, Switch<&D::trackRevisions>(), R::kTrackChanges},
    {FIELD_TRACKED_CHANGES_AUTHORS, "Tracked changes authors", "", kText, kDialog, kSmallestFirst,
     "FIELD_TRACKED_CHANGES_AUTHORS", kFieldParts[FIELD_TRACKED_CHANGES_AUTHORS], nullptr, false, WalkNeed::kAuthors,
     Walked<AuthorsOf>(), R::kAuthors},
    {FIELD_TOTAL_REVISIONS, "Total revisions", "", kNumber, kFixed, kLargestFirst, "FIELD_TOTAL_REVISIONS",
     kFieldParts[FIELD_TOTAL_REVISIONS], nullptr, false, WalkNeed::kCounts, Walked<RevisionCount<&S::total>>(),
     R::kNotSupported},
    {FIELD_TOTAL_INSERTIONS, "Total insertions", "", kNumber, kFixed, kLargestFirst, "FIELD_TOTAL_INSERTIONS",
     kFieldParts[FIELD_TOTAL_INSERTIONS], nullptr, false, WalkNeed::kCounts, Walked<RevisionCount<&S::insertions>>(),
     R::kNotSupported},
    {FIELD_TOTAL_DELETIONS, "Total deletions", "", kNumber, kFixed, kLargestFirst, "FIELD_TOTAL_DELETIONS",
     kFieldParts[FIELD_TOTAL_DELETIONS], nullptr, false, WalkNeed::kCounts, Walked<RevisionCount<&S::deletions>>(),
     R::kNotSupported},
    {FIELD_TOTAL_MOVES, "Total moves", "", kNumber, kFixed, kLargestFirst, "FIELD_TOTAL_MOVES",
     kFieldParts[FIELD_TOTAL_MOVES], nullptr, false, WalkNeed::kCounts, Walked<RevisionCount<&S::moves>>(),
     R::kNotSupported},
    {FIELD_TOTAL_FORMATTING_CHANGES, "Total formatting changes", "", kNumber, kFixed, kLargestFirst,
     "FIELD_TOTAL_FORMATTING_CHANGES", kFieldParts[FIELD_TOTAL_FORMATTING_CHANGES], nullptr, false, WalkNeed::kCounts,
     Walked<RevisionCount<&S::formattingChanges>>(), R::kNotSupported},
};

const FieldDefinition* FindFieldDefinition(int fieldIndex) {
  // Casting both sides to unsigned folds the negative case into one compare: -1 becomes a huge
  // unsigned value, so both -1 and kFieldCount give null.
  if (static_cast<unsigned>(fieldIndex) >= static_cast<unsigned>(kFieldCount)) return nullptr;
  return &kFieldTable[fieldIndex];
}
