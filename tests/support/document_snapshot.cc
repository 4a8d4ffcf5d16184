/*
 * Reaches the cached record through PickFromCachedDocument's callback, which receives the record
 * and whether its hidden-text flag is already known.
 */
#include "support/document_snapshot.h"

#include <utility>

#include "analysis/document_cache.h"
#include "analysis/word_parts_walk.h"

namespace {

void CopyRecord(void* context, const DocumentInfo& record, bool hiddenTextKnown) {
  auto* out = static_cast<std::pair<DocumentInfo, bool>*>(context);
  out->first = record;
  out->second = hiddenTextKnown;
}

}  // namespace

bool LoadDocument(const std::string& path) {
  // A do-nothing callback with a null context: the call is made only for the loading it causes.
  PickFromCachedDocument(
      path, [](void*, const DocumentInfo&, bool) {}, nullptr);
  return true;
}

DocumentInfo SnapshotDocument(const std::string& path) {
  std::pair<DocumentInfo, bool> copy;
  PickFromCachedDocument(path, &CopyRecord, &copy);
  // When unknown, the flag is read from the main document part and stored under the record's load
  // generation.
  if (!copy.second) {
    copy.first.hiddenText = ReadMainDocumentHiddenText(path, copy.first.partNames.mainDocument);
    StoreHiddenText(path, copy.first.loadGeneration, copy.first.hiddenText);
  }
  return copy.first;
}
