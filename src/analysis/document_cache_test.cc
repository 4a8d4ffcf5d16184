/*
 * Tests the document cache, counting package reads through DocumentLoadCount, which ReadRecord
 * bumps once per call. They cover hits, least-recently-used replacement, clears, and keeping walk
 * results only with their own load. HeldLoad uses the load hook, which WithDocument calls after
 * the package read and before it takes the cache lock again, to pause a load in flight. SetUp and
 * TearDown clear the cache so each test starts empty.
 */
#include "analysis/document_cache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/test_control.h"
#include "support/document_snapshot.h"
#include "support/docx_fixture.h"

namespace {

// Holds the first load of one path after its package read, until released,
// so that a test can act while that load is in flight.
class HeldLoad {
 public:
  // The members are static and outlive each test, so both flags are reset here before the hook
  // goes in.
  explicit HeldLoad(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    path_ = path;
    held_ = open_ = false;
    SetDocumentLoadHookForTests(&Hook);
  }
  // Releasing before the hook is removed wakes any load still paused in Hook; otherwise its
  // thread, and the test joining it, would wait forever.
  ~HeldLoad() {
    Release();
    SetDocumentLoadHookForTests(nullptr);
  }
  // Returns once a load of path_ has reached the hook and is blocked there.
  void WaitUntilHeld() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [] { return held_; });
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  // Only the first load of path_ is paused: held_ stays true afterwards, so later loads of it, and
  // loads of other paths, pass straight through. The thread blocked here holds no cache lock,
  // because WithDocument released it before the package read.
  static void Hook(const std::string& path) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (path != path_ || held_) return;
    held_ = true;
    changed_.notify_all();
    changed_.wait(lock, [] { return open_; });
  }
  // Static because the hook is a bare function pointer with no context argument.
  static inline std::mutex mutex_;
  static inline std::condition_variable changed_;
  static inline std::string path_;
  static inline bool held_ = false;
  static inline bool open_ = false;
};

class DocumentCacheTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearDocumentCache(); }
  void TearDown() override { ClearDocumentCache(); }

  // Writes a package whose only property part is a core part carrying the title; writing the same
  // name again replaces the file.
  std::string WriteWithTitle(const std::string& name, const std::string& title) {
    const std::string path = dir.File(name);
    EXPECT_TRUE(WriteDocx(path, DocxWith({{"docProps/core.xml", CoreXml("<dc:title>" + title + "</dc:title>")}})));
    return path;
  }

  // Package reads done since the last call.
  uint64_t NewReads() {
    // Each ReadRecord call counts once, failed opens included. For example, a counter of 5 now and
    // 7 at the next call gives 2.
    const uint64_t now = DocumentLoadCount();
    const uint64_t reads = now - lastCount;
    lastCount = now;
    return reads;
  }

  TempDir dir;
  uint64_t lastCount = DocumentLoadCount();
};

TEST_F(DocumentCacheTest, FillsTheRecordFromAllFiveParts) {
  const std::string path = dir.File("full.docx");
  ASSERT_TRUE(WriteDocx(
      path, DocxWith({
                {"docProps/core.xml", CoreXml("<dc:title>Title</dc:title><cp:revision>4</cp:revision>")},
                {"docProps/app.xml", AppXml("<Company>Firm</Company><Pages>9</Pages>")},
                {"word/comments.xml", "<w:comments><w:comment w:id=\"0\"/><w:comment w:id=\"1\"/></w:comments>"},
                {"word/settings.xml",
                 SettingsXml("<w:trackRevisions/><w:documentProtection w:edit=\"comments\" w:enforcement=\"1\"/>")},
                {"word/document.xml", DocumentXml("<w:p><w:r><w:rPr><w:vanish/></w:rPr><w:t>x</w:t></w:r></w:p>")},
            })));
  ASSERT_TRUE(LoadDocument(path));
  const DocumentInfo record = SnapshotDocument(path);
  EXPECT_EQ(record.path, path);
  EXPECT_EQ(record.title, "Title");
  EXPECT_EQ(record.revision, 4);
  EXPECT_EQ(record.company, "Firm");
  EXPECT_EQ(record.pages, 9);
  EXPECT_EQ(record.commentCount, 2);  // a part without declaration gets one and parses
  EXPECT_TRUE(record.trackRevisions);
  EXPECT_EQ(record.protectionKey, "Comments");
  EXPECT_TRUE(record.hiddenText);
  EXPECT_FALSE(record.revisionsKnown);
  // The single read is the one ReadRecord call; the main document's reading for the hidden-text
  // flag does not pass through ReadRecord, so it adds nothing here.
  EXPECT_EQ(NewReads(), 1u);
}

TEST_F(DocumentCacheTest, ReadsAFileOnceWhileItIsCached) {
  const std::string a = WriteWithTitle("a.docx", "A");
  const std::string b = WriteWithTitle("b.docx", "B");
  LoadDocument(a);
  EXPECT_EQ(NewReads(), 1u);
  for (int i = 0; i < 5; ++i) {
    LoadDocument(a);
    EXPECT_EQ(SnapshotDocument(a).title, "A");
  }
  EXPECT_EQ(NewReads(), 0u);
  LoadDocument(b);
  EXPECT_EQ(SnapshotDocument(b).title, "B");
  EXPECT_EQ(NewReads(), 1u);
  // Another document does not push the first one out.
  LoadDocument(a);
  EXPECT_EQ(SnapshotDocument(a).title, "A");
  EXPECT_EQ(NewReads(), 0u);
}

TEST_F(DocumentCacheTest, GivesUpTheLeastRecentlyUsedDocumentWhenFull) {
  std::vector<std::string> paths;
  for (size_t i = 0; i <= kCachedDocumentCount; ++i) {
    paths.push_back(WriteWithTitle("doc" + std::to_string(i) + ".docx", "T" + std::to_string(i)));
  }
  // Fills the cache to exactly kCachedDocumentCount entries, one read each.
  for (size_t i = 0; i < kCachedDocumentCount; ++i) LoadDocument(paths[i]);
  EXPECT_EQ(NewReads(), kCachedDocumentCount);
  // Every request counts as a use, the first document's makes it the newest.
  for (size_t i = kCachedDocumentCount; i-- > 0;) EXPECT_EQ(SnapshotDocument(paths[i]).title, "T" + std::to_string(i));
  EXPECT_EQ(NewReads(), 0u);
  // Now the last one is the oldest: the new document takes its place.
  LoadDocument(paths[kCachedDocumentCount]);
  EXPECT_EQ(NewReads(), 1u);
  // These are all hits. The next miss is paths[kCachedDocumentCount - 1], the entry the new
  // document replaced.
  for (size_t i = 0; i + 1 < kCachedDocumentCount; ++i) LoadDocument(paths[i]);
  LoadDocument(paths[kCachedDocumentCount]);
  EXPECT_EQ(NewReads(), 0u);
  EXPECT_EQ(SnapshotDocument(paths[kCachedDocumentCount - 1]).title, "T" + std::to_string(kCachedDocumentCount - 1));
  EXPECT_EQ(NewReads(), 1u);
}

TEST_F(DocumentCacheTest, KeepsOldValuesUntilCleared) {
  const std::string path = WriteWithTitle("doc.docx", "old");
  EXPECT_EQ(SnapshotDocument(path).title, "old");
  // The cache is keyed by path alone and never looks at the file again, so the rewrite stays
  // unseen until a clear.
  WriteWithTitle("doc.docx", "new");
  LoadDocument(path);
  EXPECT_EQ(SnapshotDocument(path).title, "old");
  // This one read is the first snapshot's load of the old content.
  EXPECT_EQ(NewReads(), 1u);

  ClearDocumentCache();
  LoadDocument(path);
  EXPECT_EQ(SnapshotDocument(path).title, "new");
  EXPECT_EQ(NewReads(), 1u);
}

TEST_F(DocumentCacheTest, PathsDifferingInCaseAreDifferentKeys) {
  // On Windows both names reach one file; elsewhere two files of equal content.
  const std::string lower = WriteWithTitle("case.docx", "same");
  const std::string upper = WriteWithTitle("CASE.docx", "same");
  LoadDocument(lower);
  LoadDocument(upper);
  LoadDocument(lower);
  // Keys compare as exact strings, so the two spellings load separately and the third request is a
  // hit.
  EXPECT_EQ(NewReads(), 2u);
  EXPECT_EQ(SnapshotDocument(lower).path, lower);
}

TEST_F(DocumentCacheTest, AnUnreadableFileIsReadOnceAndGivesTheEmptyRecord) {
  const std::string text = dir.File("text.docx");
  ASSERT_TRUE(WriteFileBytes(text, "plain text, not a package"));
  // A file that is not a package and a missing file both fail the open. ReadRecord still returns a
  // record, with the path set and fields parsed from empty parts. That record is cached, so the
  // second request is a hit.
  for (const std::string& path : {text, dir.File("missing.docx")}) {
    LoadDocument(path);
    LoadDocument(path);
    const DocumentInfo record = SnapshotDocument(path);
    EXPECT_EQ(NewReads(), 1u) << path;
    EXPECT_EQ(record.path, path);
    EXPECT_EQ(record.title, "");
    EXPECT_EQ(record.revision, 0);
    EXPECT_FALSE(record.trackRevisions);
    EXPECT_EQ(record.protectionKey, "No protection");
  }
}

TEST_F(DocumentCacheTest, SnapshotOfAnotherPathLoadsThatPath) {
  const std::string a = WriteWithTitle("a.docx", "A");
  const std::string b = WriteWithTitle("b.docx", "B");
  LoadDocument(a);
  const DocumentInfo record = SnapshotDocument(b);
  EXPECT_EQ(record.path, b);
  EXPECT_EQ(record.title, "B");
  EXPECT_EQ(NewReads(), 2u);
  SnapshotDocument(b);
  EXPECT_EQ(NewReads(), 0u);
}

TEST_F(DocumentCacheTest, EachSnapshotIsTheRecordOfItsOwnPathWhileAnotherThreadLoads) {
  const std::string a = WriteWithTitle("a.docx", "A");
  const std::string b = WriteWithTitle("b.docx", "B");
  std::atomic<int> wrong{0};
  // Each request copies its record out under the cache lock, so a mismatch would show one path's
  // values reaching the other's request.
  auto requests = [&](const std::string& path, const std::string& title) {
    for (int i = 0; i < 200; ++i) {
      LoadDocument(path);
      const DocumentInfo record = SnapshotDocument(path);
      if (record.path != path || record.title != title) ++wrong;
    }
  };
  std::thread other(requests, b, "B");
  requests(a, "A");
  other.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST_F(DocumentCacheTest, KeepsRevisionDataOnlyForTheLoadItCameFrom) {
  const std::string a = WriteWithTitle("a.docx", "A");
  RevisionData data;
  data.hasTrackedChanges = true;
  data.authors = {"Ann"};
  data.statistics.insertions = 2;

  // Every load draws a new generation, and a clear bumps it too, so a reload after a clear never
  // repeats the earlier value.
  const uint64_t firstLoad = SnapshotDocument(a).loadGeneration;
  ClearDocumentCache();
  const uint64_t secondLoad = SnapshotDocument(a).loadGeneration;
  EXPECT_NE(firstLoad, secondLoad);
  // A walk that started before the clear belongs to a record that is gone.
  StoreRevisionData(a, firstLoad, data);
  EXPECT_FALSE(SnapshotDocument(a).revisionsKnown);
  // FindLoad matches the path before the generation, so a foreign path with the current generation
  // changes nothing.
  StoreRevisionData(dir.File("other.docx"), secondLoad, data);
  EXPECT_FALSE(SnapshotDocument(a).revisionsKnown);

  StoreRevisionData(a, secondLoad, data);
  const DocumentInfo record = SnapshotDocument(a);
  EXPECT_TRUE(record.revisionsKnown);
  EXPECT_TRUE(record.revisions.hasTrackedChanges);
  EXPECT_EQ(record.revisions.authors, (std::set<std::string>{"Ann"}));
  EXPECT_EQ(record.revisions.statistics.insertions, 2);

  // The clear drops the entry together with its revisions; the next snapshot's fresh load starts
  // with revisionsKnown false.
  ClearDocumentCache();
  EXPECT_FALSE(SnapshotDocument(a).revisionsKnown);
}

TEST_F(DocumentCacheTest, AnotherDocumentLoadsWhileALoadIsInFlight) {
  const std::string a = WriteWithTitle("a.docx", "A");
  const std::string b = WriteWithTitle("b.docx", "B");
  HeldLoad held(a);
  // This thread stops in the hook with a's package already read; b's load has a different path, so
  // it neither waits nor blocks.
  std::thread first([&] { EXPECT_EQ(SnapshotDocument(a).title, "A"); });
  held.WaitUntilHeld();
  // The held load has read its package but holds no lock: this one finishes.
  EXPECT_EQ(SnapshotDocument(b).title, "B");
  held.Release();
  first.join();
  // One read each; both records were then inserted, so the later requests are hits.
  EXPECT_EQ(NewReads(), 2u);
  LoadDocument(a);
  LoadDocument(b);
  EXPECT_EQ(NewReads(), 0u);
}

TEST_F(DocumentCacheTest, RequestsForADocumentBeingLoadedWaitForThatLoad) {
  const std::string a = WriteWithTitle("a.docx", "A");
  const std::string b = WriteWithTitle("b.docx", "B");
  HeldLoad held(a);
  // Once this load is held, the three requests below find a's load in cache.loads and wait on
  // loadFinished, which lets go of the mutex while they wait.
  std::thread first([&] { LoadDocument(a); });
  held.WaitUntilHeld();
  std::atomic<int> answered{0};
  std::vector<std::thread> others;
  for (int i = 0; i < 3; ++i) {
    others.emplace_back([&] {
      EXPECT_EQ(SnapshotDocument(a).title, "A");
      ++answered;
    });
  }
  // They wait for the held load's record; the cache lock stays free meanwhile.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(SnapshotDocument(b).title, "B");
  // Still zero because the waiters can only wake after the held load finishes; the sleep gives
  // them time to start waiting, but nothing here forces it.
  EXPECT_EQ(answered.load(), 0);
  held.Release();
  first.join();
  for (std::thread& t : others) t.join();
  EXPECT_EQ(answered.load(), 3);
  EXPECT_EQ(NewReads(), 2u);  // a once, b once
}

TEST_F(DocumentCacheTest, ALoadBegunBeforeAClearNeverPutsItsRecordIntoTheCache) {
  // The file changes while a load of its old content is in flight; the
  // change empties the cache. Whether the next request comes before or after
  // the old load ends, it and every later one see the new content.
  for (const bool nextRequestWhileHeld : {true, false}) {
    SCOPED_TRACE(nextRequestWhileHeld ? "next request while the old load is held" : "old load ended first");
    ClearDocumentCache();
    const std::string path = WriteWithTitle("doc.docx", "old");
    HeldLoad held(path);
    std::string oldAnswer;
    std::thread old([&] { oldAnswer = SnapshotDocument(path).title; });
    held.WaitUntilHeld();
    WriteWithTitle("doc.docx", "new");
    // The clear removes the held load from cache.loads and sets clearedAt above that load's
    // generation.
    ClearDocumentCache();
    // Discards the counts so far so that the checks below see only the new reads.
    NewReads();
    if (nextRequestWhileHeld) {
      // It does not join the outdated load: it reads the file itself.
      EXPECT_EQ(SnapshotDocument(path).title, "new");
      EXPECT_EQ(NewReads(), 1u);
    }
    held.Release();
    old.join();
    EXPECT_EQ(oldAnswer, "old");  // the request that began before the change
    EXPECT_EQ(SnapshotDocument(path).title, "new");
    // A request made while the old load was held inserted its own newer record, so this one is a
    // hit. Otherwise the old load did not insert its record, and this request reads the file.
    EXPECT_EQ(NewReads(), nextRequestWhileHeld ? 0u : 1u);
    EXPECT_EQ(SnapshotDocument(path).title, "new");
    EXPECT_EQ(NewReads(), 0u);
  }
}

TEST_F(DocumentCacheTest, AWalkIsKeptOnlyWithItsOwnLoadWhenTheLoadWasOutdated) {
  const std::string path = WriteWithTitle("doc.docx", "old");
  HeldLoad held(path);
  uint64_t outdatedLoad = 0;
  std::thread old([&] { outdatedLoad = SnapshotDocument(path).loadGeneration; });
  held.WaitUntilHeld();
  // Sets clearedAt above the held load's generation, so that load answers its own request but is
  // never inserted.
  ClearDocumentCache();
  held.Release();
  old.join();
  const uint64_t currentLoad = SnapshotDocument(path).loadGeneration;
  EXPECT_NE(outdatedLoad, currentLoad);
  RevisionData data;
  data.hasTrackedChanges = true;
  // No cache entry carries the outdated generation, so FindLoad returns null and the data is
  // dropped.
  StoreRevisionData(path, outdatedLoad, data);
  EXPECT_FALSE(SnapshotDocument(path).revisionsKnown);
  StoreRevisionData(path, currentLoad, data);
  EXPECT_TRUE(SnapshotDocument(path).revisionsKnown);
}

}  // namespace
