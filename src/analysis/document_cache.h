// The single-entry cache of the last document read.
#pragma once

#include <string>

#include "analysis/document_info.h"

/// Makes the cache hold the record of path (a miss reads the package once and
/// parses its four property and settings parts). Always true: an unreadable file gives the empty record.
bool LoadDocument(const std::string& path);

/// A copy of the record of path, loading it first when the cache holds
/// another file (a different thread may have loaded one in between).
DocumentInfo SnapshotDocument(const std::string& path);

/// Resets the cache to the empty record.
void ClearDocumentCache();

/// Makes the cache hold path (loading it on a miss) and calls `pick` on the
/// cached record in the same hold of the cache lock, so that a field request
/// copies only the values it shows. `hiddenTextKnown` tells whether the main
/// document has been read yet. `pick` must not take another lock.
void PickFromCachedDocument(const std::string& path,
                            void (*pick)(void* context, const DocumentInfo& record, bool hiddenTextKnown),
                            void* context);

/// Keeps the hidden-text flag with the cached record, but only when the cache
/// still holds the same load of the same path.
void StoreHiddenText(const std::string& path, uint64_t loadGeneration, bool hiddenText);

/// Keeps a complete revision walk with the cached record, but only when the
/// cache still holds the same load of the same path.
void StoreRevisionData(const std::string& path, uint64_t loadGeneration, const RevisionData& data);

/// Number of package reads done by loads since the library was loaded (for tests).
uint64_t DocumentLoadCount();
