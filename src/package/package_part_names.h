// The usual names of the entries a Word package keeps its metadata in.
// Where a package's relationships name no part of a kind, the entry of this
// name stands in, and a change that must create the part creates it there.
#pragma once

extern const char kCorePropertiesEntry[];  // "docProps/core.xml"
extern const char kAppPropertiesEntry[];   // "docProps/app.xml"
extern const char kCommentsEntry[];        // "word/comments.xml"
extern const char kSettingsEntry[];        // "word/settings.xml"
extern const char kDocumentEntry[];        // "word/document.xml"
extern const char kContentTypesEntry[];    // "[Content_Types].xml"
extern const char kRelationshipsEntry[];   // "_rels/.rels"

/// The entries a package must hold (looked up without regard to ASCII
/// letter case) before a rewritten version of it replaces the document.
inline constexpr const char* kRequiredPackageEntries[] = {kContentTypesEntry, kRelationshipsEntry};
