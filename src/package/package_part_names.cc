/*
 * Defines the entry-name constants the header declares; kContentTypesEntry and kRelationshipsEntry
 * also make up kRequiredPackageEntries.
 */
#include "package/package_part_names.h"

const char kCorePropertiesEntry[] = "docProps/core.xml";
const char kAppPropertiesEntry[] = "docProps/app.xml";
const char kCommentsEntry[] = "word/comments.xml";
const char kSettingsEntry[] = "word/settings.xml";
const char kDocumentEntry[] = "word/document.xml";
const char kContentTypesEntry[] = "[Content_Types].xml";
const char kRelationshipsEntry[] = "_rels/.rels";
