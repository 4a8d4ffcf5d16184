// The one walk over the word XML parts of a package that field evaluation
// makes on first need: the revision data of every part and the hidden-text
// flag of the main document, each part inflated and read once. Its results
// are kept with the cached record, which the load leaves without them.
#pragma once

#include <string>

#include "analysis/document_info.h"

/// What one walk found.
struct WordPartsWalk {
  RevisionData revisions;
  bool complete = false;  ///< false when a stop request cut the walk short
  bool hiddenTextKnown = false;
  bool hiddenText = false;
};

/// Walks the word parts of path in directory order, testing the stop flag
/// before each part and each element; with `wantHiddenText` it also reads the
/// main document's hidden-text rule from the same pass.
WordPartsWalk WalkWordParts(const std::string& path, bool wantHiddenText);

/// The hidden-text rule of the main document alone, whatever the stop flag.
bool ReadMainDocumentHiddenText(const std::string& path);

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
