// The fixed table of the 34 fields the plug-in offers. A row's index is the
// field index everywhere.
#pragma once

#include <cstdint>

struct FieldDescriptor {
  const char* name;
  const char* units;
  int32_t fieldType;
  int32_t flags;
};

enum FieldIndex : int {
  FIELD_TITLE = 0,
  FIELD_SUBJECT,
  FIELD_AUTHOR,
  FIELD_MANAGER,
  FIELD_COMPANY,
  FIELD_KEYWORDS,
  FIELD_COMMENTS,
  FIELD_HYPERLINK_BASE,
  FIELD_TEMPLATE,
  FIELD_CREATED,
  FIELD_MODIFIED,
  FIELD_PRINTED,
  FIELD_LAST_SAVED_BY,
  FIELD_REVISION_NUMBER,
  FIELD_TOTAL_EDITING_TIME,
  FIELD_PAGES,
  FIELD_PARAGRAPHS,
  FIELD_LINES,
  FIELD_WORDS,
  FIELD_CHARACTERS,
  FIELD_COMPATIBILITY_MODE,
  FIELD_HIDDEN_TEXT,
  FIELD_NUMBER_OF_COMMENTS,
  FIELD_DOCUMENT_PROTECTION,
  FIELD_AUTO_UPDATE_STYLES,
  FIELD_ANONYMISATION,
  FIELD_CONTAINS_TRACKED_CHANGES,
  FIELD_TRACK_CHANGES_ENABLED_DISABLED,
  FIELD_TRACKED_CHANGES_AUTHORS,
  FIELD_TOTAL_REVISIONS,
  FIELD_TOTAL_INSERTIONS,
  FIELD_TOTAL_DELETIONS,
  FIELD_TOTAL_MOVES,
  FIELD_TOTAL_FORMATTING_CHANGES,
};

constexpr int kFieldCount = 34;

extern const FieldDescriptor FieldCatalogue[kFieldCount];

/// The row for an index, or null outside 0 to 33.
const FieldDescriptor* FindField(int fieldIndex);
