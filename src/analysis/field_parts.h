// Which package part holds each field: the part the load reads the field
// from and a change of it writes, by the part's usual name (the package's
// relationships say where it really is). The field table places its rows
// with it, and quillet names the part a refused change needed from it.
#pragma once

#include "contract/field_index.h"
#include "package/package_part_names.h"

/// By field index; null for the fields that no one part holds (the
/// word-part walk's, the comments, the hidden text).
inline constexpr const char* kFieldParts[kFieldCount] = {
    kCorePropertiesEntry,  // FIELD_TITLE
    kCorePropertiesEntry,  // FIELD_SUBJECT
    kCorePropertiesEntry,  // FIELD_AUTHOR
    kAppPropertiesEntry,   // FIELD_MANAGER
    kAppPropertiesEntry,   // FIELD_COMPANY
    kCorePropertiesEntry,  // FIELD_KEYWORDS
    kCorePropertiesEntry,  // FIELD_COMMENTS
    kAppPropertiesEntry,   // FIELD_HYPERLINK_BASE
    kAppPropertiesEntry,   // FIELD_TEMPLATE
    kCorePropertiesEntry,  // FIELD_CREATED
    kCorePropertiesEntry,  // FIELD_MODIFIED
    kCorePropertiesEntry,  // FIELD_PRINTED
    kCorePropertiesEntry,  // FIELD_LAST_SAVED_BY
    kCorePropertiesEntry,  // FIELD_REVISION_NUMBER
    kAppPropertiesEntry,   // FIELD_TOTAL_EDITING_TIME
    kAppPropertiesEntry,   // FIELD_PAGES
    kAppPropertiesEntry,   // FIELD_PARAGRAPHS
    kAppPropertiesEntry,   // FIELD_LINES
    kAppPropertiesEntry,   // FIELD_WORDS
    kAppPropertiesEntry,   // FIELD_CHARACTERS
    kSettingsEntry,        // FIELD_COMPATIBILITY_MODE
    nullptr,               // FIELD_HIDDEN_TEXT
    nullptr,               // FIELD_NUMBER_OF_COMMENTS
    kSettingsEntry,        // FIELD_DOCUMENT_PROTECTION
    kSettingsEntry,        // FIELD_AUTO_UPDATE_STYLES
    kSettingsEntry,        // FIELD_ANONYMISATION
    nullptr,               // FIELD_CONTAINS_TRACKED_CHANGES
    kSettingsEntry,        // FIELD_TRACK_CHANGES_ENABLED_DISABLED
    nullptr,               // FIELD_TRACKED_CHANGES_AUTHORS
    nullptr,               // FIELD_TOTAL_REVISIONS
    nullptr,               // FIELD_TOTAL_INSERTIONS
    nullptr,               // FIELD_TOTAL_DELETIONS
    nullptr,               // FIELD_TOTAL_MOVES
    nullptr,               // FIELD_TOTAL_FORMATTING_CHANGES
};
