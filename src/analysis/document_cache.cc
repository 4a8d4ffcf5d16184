#include "analysis/document_cache.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "analysis/properties_reader.h"
#include "analysis/word_part_reading.h"
#include "analysis/word_parts_walk.h"
#include "package/archive_part_names.h"
#include "package/package_reader.h"
#include "platform/test_control.h"

namespace {

struct CacheEntry {
  DocumentInfo record;
  // The load reads the small parts only; the main document, by far the
  // largest part, is read once by the word-part walk (or, when the
  // hidden-text flag is asked for first, by a read of its own).
  bool hiddenTextKnown = false;
  uint64_t lastUse = 0;
  // The package directory the load read, for the walk's open of the same
  // file version: that open then reads only the parts it needs.
  std::shared_ptr<const ZipDirectory> directory;
};

// A load whose package read runs outside the lock. Threads asking for the
// same path meanwhile wait for its record rather than reading the package
// again.
struct LoadInFlight {
  std::string path;
  uint64_t generation = 0;
  int waiters = 0;
  bool done = false;
  DocumentInfo record;  // set before done when someone waits
};

struct DocumentCache {
  std::mutex mutex;
  std::condition_variable loadFinished;
  std::vector<CacheEntry> entries;  // at most kCachedDocumentCount
  // Loads begun since the last clear; a clear forgets them so that nobody
  // joins a load that may have read the file before it was changed.
  std::vector<std::shared_ptr<LoadInFlight>> loads;
  // Bumped by every load and every clear: each record carries the value its
  // load drew, so that a revision walk started from one load is never
  // attached to a later load of the same path, and a load that drew a value
  // below the last clear's knows its record is outdated.
  uint64_t generation = 0;
  uint64_t clearedAt = 0;
  uint64_t useClock = 0;
};

DocumentCache& Cache() {
  static DocumentCache cache;
  return cache;
}

std::atomic<uint64_t> loadCount{0};

bool FindWalkedEntry(const std::vector<WalkedPart>& walked, uint64_t entry) {
  for (const WalkedPart& part : walked) {
    if (part.entry == entry) return true;
  }
  return false;
}
std::atomic<void (*)(const std::string&)> loadHook{nullptr};

// A word part the load reads for itself and for the walk in one pass.
struct WalkInLoad {
  int64_t index = -1;
  PartReading reading;
  bool read = false;  // the load's scan accepted the whole text
};

// The comments and settings parts, which the word-part walk reads too: their
// stored bytes are read once and normalised for the load's own reading.
// Where that leaves them as they are, the load's scan also reads them for
// the walk (`pending`); otherwise the walk's reading of the stored bytes is
// made here. Either way it is kept with the record.
void ReadPartsForWalk(const PackageArchive& archive, const PackagePartNames& names, std::vector<WalkedPart>* walked,
                      DocumentParts* parts, WalkInLoad pending[2]) {
  const struct {
    const std::string& entry;
    const char* kind;
    std::string* text;
    PartReading** walk;
    bool** walkRead;
  } reads[] = {
      {names.comments, kCommentsEntry, &parts->commentsXml, &parts->commentsWalk, &parts->commentsWalkRead},
      {names.settings, kSettingsEntry, &parts->settingsXml, &parts->settingsWalk, &parts->settingsWalkRead},
  };
  // The main document is the walk's own: it reads its hidden text too.
  const int64_t mainDocument =
      names.mainDocument.empty() ? -1 : LocatePackageEntry(archive, names.mainDocument.c_str());
  for (size_t i = 0; i < 2; ++i) {
    const auto& read = reads[i];
    read.text->clear();
    const int64_t index = read.entry.empty() ? -1 : LocatePackageEntry(archive, read.entry.c_str());
    std::string bytes;
    if (index < 0 || !ExtractPackageEntry(archive, static_cast<uint64_t>(index), &bytes)) continue;
    try {
      std::string stored;
      const bool forWalk = index != mainDocument && index != pending[0].index &&
                           PackageEntryName(archive, static_cast<uint64_t>(index), &stored) &&
                           IsWalkedPartName(names, stored) && !FindWalkedEntry(*walked, static_cast<uint64_t>(index));
      if (!forWalk) {
        NormalizePartText(read.kind, &bytes);
        read.text->swap(bytes);
        continue;
      }
      std::string text = bytes;
      NormalizePartText(read.kind, &text);
      if (text == bytes) {
        pending[i].index = index;
        *read.walk = &pending[i].reading;
        *read.walkRead = &pending[i].read;
      } else {
        walked->push_back(ReadWalkedPart(static_cast<uint64_t>(index), bytes));
      }
      read.text->swap(text);
    } catch (const std::bad_alloc&) {
      continue;
    }
  }
}

// What the load's scans gave the walk, or, where they did not read a part to
// its end, the walk's own reading of it (its text is its stored bytes).
void KeepWalkInLoad(const DocumentParts& parts, WalkInLoad pending[2], std::vector<WalkedPart>* walked) {
  const std::string* texts[] = {&parts.commentsXml, &parts.settingsXml};
  for (size_t i = 0; i < 2; ++i) {
    if (pending[i].index < 0) continue;
    const auto entry = static_cast<uint64_t>(pending[i].index);
    if (pending[i].read) {
      WalkedPart part;
      part.entry = entry;
      part.revisions = std::move(pending[i].reading.revisions);
      walked->push_back(std::move(part));
    } else {
      walked->push_back(ReadWalkedPart(entry, *texts[i]));
    }
  }
}

// Reads the record of path. No lock is held: the package read is the slow
// part of a request and loads of different documents run side by side.
DocumentInfo ReadRecord(const std::string& path, uint64_t generation, std::shared_ptr<const ZipDirectory>* directory) {
  loadCount.fetch_add(1, std::memory_order_relaxed);
  DocumentInfo record;
  // One open of the package for the four property parts; a part that cannot
  // be read stays empty and the others are still read. The main document's
  // text stays empty here, so its hidden-text flag is not yet known.
  DocumentParts parts;
  WalkInLoad pending[2];
  PackageArchive archive;
  if (OpenPackageForFields(path, nullptr, &archive)) {
    *directory = PackageDirectoryOf(archive);
    // The relationships and the parts at their usual names in one plan: most
    // packages keep them there, and neighbours then come in one read.
    PlanPackageReads(archive,
                     std::vector<std::string>{kRelationshipsEntry, "word/_rels/document.xml.rels", kCorePropertiesEntry,
                                              kAppPropertiesEntry, kCommentsEntry, kSettingsEntry});
    // The parts where the package's relationships put them.
    record.partNames = FindArchivePartNames(archive);
    const PackagePartNames& names = record.partNames;
    // Parts kept elsewhere join the plan (those planned already are not read twice).
    PlanPackageReads(archive, std::vector<std::string>{names.coreProperties, names.extendedProperties, names.comments,
                                                       names.settings});
    const struct {
      const std::string& entry;
      const char* kind;
      std::string* text;
    } reads[] = {
        {names.coreProperties, kCorePropertiesEntry, &parts.coreXml},
        {names.extendedProperties, kAppPropertiesEntry, &parts.appXml},
    };
    for (const auto& read : reads) {
      if (!ReadArchivePartTextAs(archive, read.entry, read.kind, read.text)) read.text->clear();
    }
    ReadPartsForWalk(archive, names, &record.walkedParts, &parts, pending);
  }
  ParseDocumentInfo(parts, &record);
  KeepWalkInLoad(parts, pending, &record.walkedParts);
  record.path = path;
  record.loadGeneration = generation;
  return record;
}

CacheEntry* FindEntry(DocumentCache& cache, const std::string& path) {
  for (CacheEntry& entry : cache.entries) {
    if (entry.record.path == path) return &entry;
  }
  return nullptr;
}

// The entry of exactly this load of path, for results that belong to it alone.
CacheEntry* FindLoad(DocumentCache& cache, const std::string& path, uint64_t loadGeneration) {
  CacheEntry* entry = FindEntry(cache, path);
  return entry && entry->record.loadGeneration == loadGeneration ? entry : nullptr;
}

// Puts a fresh record in, in place of the least recently used one when full.
// The record given up goes to `evicted`, which the caller frees after it let
// go of the lock: a record and its directory are many small blocks.
CacheEntry& InsertEntry(DocumentCache& cache, DocumentInfo record, std::shared_ptr<const ZipDirectory> directory,
                        CacheEntry* evicted) {
  CacheEntry* slot = FindEntry(cache, record.path);
  if (!slot && cache.entries.size() < kCachedDocumentCount) {
    cache.entries.emplace_back();
    slot = &cache.entries.back();
  }
  if (!slot) {
    slot = &*std::min_element(cache.entries.begin(), cache.entries.end(),
                              [](const CacheEntry& a, const CacheEntry& b) { return a.lastUse < b.lastUse; });
  }
  *evicted = std::move(*slot);
  slot->record = std::move(record);
  slot->hiddenTextKnown = false;
  slot->lastUse = ++cache.useClock;
  slot->directory = std::move(directory);
  return *slot;
}

using Pick = void (*)(void* context, const DocumentInfo& record, bool hiddenTextKnown);

// Calls pick on the record of path under the cache lock: the cached entry on
// a hit, else the record of a load, this thread's own or the one in flight
// for the same path that it waited for.
void WithDocument(const std::string& path, Pick pick, void* context) {
  CacheEntry evicted;  // destroyed after the lock is released
  DocumentCache& cache = Cache();
  std::unique_lock<std::mutex> lock(cache.mutex);
  if (CacheEntry* entry = FindEntry(cache, path)) {
    entry->lastUse = ++cache.useClock;
    pick(context, entry->record, entry->hiddenTextKnown);
    return;
  }
  for (const std::shared_ptr<LoadInFlight>& inFlight : cache.loads) {
    if (inFlight->path != path) continue;
    const std::shared_ptr<LoadInFlight> load = inFlight;  // the clear may drop it from the list
    load->waiters++;
    cache.loadFinished.wait(lock, [&] { return load->done; });
    // The entry, if still there, may know more by now than the bare record.
    if (CacheEntry* entry = FindLoad(cache, path, load->generation)) {
      entry->lastUse = ++cache.useClock;
      pick(context, entry->record, entry->hiddenTextKnown);
    } else {
      pick(context, load->record, false);
    }
    return;
  }

  auto load = std::make_shared<LoadInFlight>();
  load->path = path;
  load->generation = ++cache.generation;
  cache.loads.push_back(load);
  lock.unlock();

  // Whatever happens to the read, the waiters are woken and the load leaves
  // the list, so that nobody waits for it forever.
  struct Finish {
    DocumentCache& cache;
    const std::shared_ptr<LoadInFlight>& load;
    std::unique_lock<std::mutex>& lock;
    ~Finish() {
      if (!lock.owns_lock()) lock.lock();
      load->done = true;
      auto& loads = cache.loads;
      loads.erase(std::remove(loads.begin(), loads.end(), load), loads.end());
      if (load->waiters > 0) cache.loadFinished.notify_all();
    }
  } finish{cache, load, lock};

  std::shared_ptr<const ZipDirectory> directory;
  DocumentInfo record = ReadRecord(path, load->generation, &directory);
  if (auto hook = loadHook.load()) hook(path);
  lock.lock();
  if (load->waiters > 0) load->record = record;
  if (load->generation > cache.clearedAt) {
    const CacheEntry& entry = InsertEntry(cache, std::move(record), std::move(directory), &evicted);
    pick(context, entry.record, entry.hiddenTextKnown);
  } else {
    // Outdated by a clear while it read: it answers its own request only.
    pick(context, record, false);
  }
}

}  // namespace

void PickFromCachedDocument(const std::string& path, Pick pick, void* context) { WithDocument(path, pick, context); }

void ClearDocumentCache() {
  std::vector<CacheEntry> gone;  // freed after the lock is released
  DocumentCache& cache = Cache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  gone.swap(cache.entries);
  cache.loads.clear();
  cache.clearedAt = ++cache.generation;
}

void StoreHiddenText(const std::string& path, uint64_t loadGeneration, bool hiddenText) {
  DocumentCache& cache = Cache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  CacheEntry* entry = FindLoad(cache, path, loadGeneration);
  if (!entry || entry->hiddenTextKnown) return;
  entry->record.hiddenText = hiddenText;
  entry->hiddenTextKnown = true;
}

void StoreRevisionData(const std::string& path, uint64_t loadGeneration, const RevisionData& data) {
  DocumentCache& cache = Cache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  CacheEntry* entry = FindLoad(cache, path, loadGeneration);
  if (!entry || entry->record.revisionsKnown) return;
  entry->record.revisions = data;
  entry->record.revisionsKnown = true;
}

std::shared_ptr<const ZipDirectory> CachedPackageDirectory(const std::string& path, uint64_t loadGeneration) {
  DocumentCache& cache = Cache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  const CacheEntry* entry = FindLoad(cache, path, loadGeneration);
  return entry ? entry->directory : nullptr;
}

uint64_t DocumentLoadCount() { return loadCount.load(std::memory_order_relaxed); }

void SetDocumentLoadHookForTests(void (*hook)(const std::string& path)) { loadHook.store(hook); }
