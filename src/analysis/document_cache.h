// The cache of the documents read last: a few records, the least recently
// used one given up first. Loads read their packages outside the cache lock.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "analysis/document_info.h"

/// How many documents the cache holds: at least as many as the host threads
/// that commonly ask at once, so that no thread's document is pushed out by
/// another's between two of its requests.
constexpr size_t kCachedDocumentCount = 8;

/// Empties the cache. A load that began before this call still answers its
/// own request but never puts its record into the cache.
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

struct ZipDirectory;

/// The package directory the cached load of path read (null when the cache
/// no longer holds that load), so that the word-part walk opens the package
/// without reading its directory again.
std::shared_ptr<const ZipDirectory> CachedPackageDirectory(const std::string& path, uint64_t loadGeneration);
