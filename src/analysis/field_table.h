// The 34 fields, each defined once: its index, name, type, units, how it is
// edited, its sort order, where the load reads it, how its value is taken
// from the document record and how a change of it is routed. The catalogue
// the host sees, the evaluation and the set-value routing all read this table.
#pragma once

#include <cstdint>
#include <string>

#include "analysis/document_info.h"
#include "analysis/field_evaluation.h"
#include "contract/field_index.h"

/// The type a field declares to the host.
enum class FieldType { kText, kDateTime, kNumber, kBoolean, kChoice };

/// How the host may change a field: not at all, with a value, or through a dialog.
enum class FieldEditing { kReadOnly, kEditable, kDialog };

/// What a field needs beyond the loaded record: the main document's
/// hidden-text flag, or the revision data of the word-part walk (the flag,
/// the authors, or the counts, which a stop request empties early).
enum class WalkNeed { kNone, kHiddenText, kChangeFlag, kAuthors, kCounts };

/// How a change of the field is made.
enum class ChangeRoute {
  kNotSupported,
  kComparedText,  ///< a property text, skipped when it equals the current one
  kText,          ///< a property text, always written
  kDate,          ///< a property date
  kNumber,        ///< a property number, 0 or more
  kProtection,    ///< "KIND|PASSWORD"
  kAutoUpdateStyles,
  kAnonymisation,
  kTrackChanges,
  kAuthors,  ///< a rename request
};

/// What the value of a field is made from: the record copied out of the
/// cache, and what the walk gave.
struct FieldSources {
  const DocumentInfo& record;
  const RevisionData& revisions;
  bool hiddenText;
};

/// How a field's value is taken from the document record. The load stores
/// a property through `storeText`, `storeNumber` or `storeFlag` (one of them,
/// for the fields read straight from an element); `copy` takes what the value
/// needs out of the cached record, under the cache lock; `value` makes it.
struct FieldAccess {
  void (*copy)(const DocumentInfo& from, DocumentInfo* to);
  void (*storeText)(std::string text, DocumentInfo* record);
  void (*storeNumber)(int32_t number, DocumentInfo* record);
  void (*storeFlag)(bool flag, DocumentInfo* record);
  FieldValue (*value)(const FieldSources& sources);
};

struct FieldDefinition {
  FieldIndex index;
  const char* name;
  const char* units;  ///< the choices of a multiple-choice field, '|' between them
  FieldType type;
  FieldEditing editing;
  int sortOrder;        ///< 1: smallest first, -1: largest first
  const char* logName;  ///< how the log lines of a change name the field
  const char* part;     ///< the part the load reads it from and a change writes, or null
  const char* element;  ///< its element there (a settings switch by its local name), or null
  bool translated;      ///< an English text, translated where the value is delivered
  WalkNeed walk;
  FieldAccess access;
  ChangeRoute change;
};

extern const FieldDefinition kFieldTable[kFieldCount];

/// The row for an index, or null outside 0 to 33.
const FieldDefinition* FindFieldDefinition(int fieldIndex);

/// True when the field reads the revision data of the walk.
inline bool NeedsRevisions(const FieldDefinition& field) {
  return field.walk == WalkNeed::kChangeFlag || field.walk == WalkNeed::kAuthors || field.walk == WalkNeed::kCounts;
}
