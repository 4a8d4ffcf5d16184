#include "analysis/document_cache.h"

#include <atomic>
#include <mutex>

#include "analysis/properties_reader.h"
#include "analysis/word_parts_walk.h"
#include "package/package_reader.h"

namespace {

struct DocumentCache {
  std::mutex mutex;
  DocumentInfo record;
  // Bumped by every load and every clear, so that a revision walk started
  // from one load is never attached to a later load of the same path.
  uint64_t generation = 0;
  // The load reads the small parts only; the main document, by far the
  // largest part, is read once by the word-part walk (or, for a caller
  // that wants the whole record at once, by SnapshotDocument).
  bool hiddenTextKnown = false;
};

DocumentCache& Cache() {
  static DocumentCache cache;
  return cache;
}

std::atomic<uint64_t> loadCount{0};

// Reads path into the cached record. The caller holds the cache lock.
void LoadLocked(DocumentCache& cache, const std::string& path) {
  cache.record = DocumentInfo();
  cache.record.loadGeneration = ++cache.generation;
  cache.hiddenTextKnown = false;
  loadCount.fetch_add(1, std::memory_order_relaxed);

  // One open of the package for the four property parts; a part that cannot
  // be read stays empty and the others are still read. The main document's
  // text stays empty here, so its hidden-text flag is not yet known.
  DocumentParts parts;
  PackageArchive archive;
  if (OpenPackage(path, &archive)) {
    const struct {
      const char* entry;
      std::string* text;
    } reads[] = {
        {kCorePropertiesEntry, &parts.coreXml},
        {kAppPropertiesEntry, &parts.appXml},
        {kCommentsEntry, &parts.commentsXml},
        {kSettingsEntry, &parts.settingsXml},
    };
    for (const auto& read : reads) {
      if (!ReadArchivePartText(archive, read.entry, read.text)) read.text->clear();
    }
  }
  ParseDocumentInfo(parts, &cache.record);
  cache.record.path = path;
}

}  // namespace

bool LoadDocument(const std::string& path) {
  DocumentCache& cache = Cache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  if (cache.record.path != path) LoadLocked(cache, path);
  return true;
}

DocumentInfo SnapshotDocument(const std::string& path) {
  DocumentCache& cache = Cache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  if (cache.record.path != path) LoadLocked(cache, path);
  if (!cache.hiddenTextKnown) {
    cache.record.hiddenText = ReadMainDocumentHiddenText(path);
    cache.hiddenTextKnown = true;
  }
  return cache.record;
}

void PickFromCachedDocument(const std::string& path,
                            void (*pick)(void* context, const DocumentInfo& record, bool hiddenTextKnown),
                            void* context) {
  DocumentCache& cache = Cache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  if (cache.record.path != path) LoadLocked(cache, path);
  pick(context, cache.record, cache.hiddenTextKnown);
}

void ClearDocumentCache() {
  DocumentCache& cache = Cache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  cache.record = DocumentInfo();
  cache.record.loadGeneration = ++cache.generation;
  cache.hiddenTextKnown = false;
}

void StoreHiddenText(const std::string& path, uint64_t loadGeneration, bool hiddenText) {
  DocumentCache& cache = Cache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  if (cache.record.path != path || cache.record.loadGeneration != loadGeneration || cache.hiddenTextKnown) return;
  cache.record.hiddenText = hiddenText;
  cache.hiddenTextKnown = true;
}

void StoreRevisionData(const std::string& path, uint64_t loadGeneration, const RevisionData& data) {
  DocumentCache& cache = Cache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  if (cache.record.path != path || cache.record.loadGeneration != loadGeneration || cache.record.revisionsKnown) {
    return;
  }
  cache.record.revisions = data;
  cache.record.revisionsKnown = true;
}

uint64_t DocumentLoadCount() { return loadCount.load(std::memory_order_relaxed); }
