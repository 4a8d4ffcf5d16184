#include "analysis/document_cache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "support/docx_fixture.h"

namespace {

class DocumentCacheTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearDocumentCache(); }
  void TearDown() override { ClearDocumentCache(); }

  std::string WriteWithTitle(const std::string& name, const std::string& title) {
    const std::string path = dir.File(name);
    EXPECT_TRUE(WriteDocx(path, DocxWith({{"docProps/core.xml", CoreXml("<dc:title>" + title + "</dc:title>")}})));
    return path;
  }

  // Package reads done since the last call.
  uint64_t NewReads() {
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
  LoadDocument(a);
  EXPECT_EQ(NewReads(), 1u);
}

TEST_F(DocumentCacheTest, KeepsOldValuesUntilCleared) {
  const std::string path = WriteWithTitle("doc.docx", "old");
  EXPECT_EQ(SnapshotDocument(path).title, "old");
  WriteWithTitle("doc.docx", "new");
  LoadDocument(path);
  EXPECT_EQ(SnapshotDocument(path).title, "old");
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
  EXPECT_EQ(NewReads(), 3u);
  EXPECT_EQ(SnapshotDocument(lower).path, lower);
}

TEST_F(DocumentCacheTest, AnUnreadableFileIsReadOnceAndGivesTheEmptyRecord) {
  const std::string text = dir.File("text.docx");
  ASSERT_TRUE(WriteFileBytes(text, "plain text, not a package"));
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

  const uint64_t firstLoad = SnapshotDocument(a).loadGeneration;
  ClearDocumentCache();
  const uint64_t secondLoad = SnapshotDocument(a).loadGeneration;
  EXPECT_NE(firstLoad, secondLoad);
  // A walk that started before the clear belongs to a record that is gone.
  StoreRevisionData(a, firstLoad, data);
  EXPECT_FALSE(SnapshotDocument(a).revisionsKnown);
  StoreRevisionData(dir.File("other.docx"), secondLoad, data);
  EXPECT_FALSE(SnapshotDocument(a).revisionsKnown);

  StoreRevisionData(a, secondLoad, data);
  const DocumentInfo record = SnapshotDocument(a);
  EXPECT_TRUE(record.revisionsKnown);
  EXPECT_TRUE(record.revisions.hasTrackedChanges);
  EXPECT_EQ(record.revisions.authors, (std::set<std::string>{"Ann"}));
  EXPECT_EQ(record.revisions.statistics.insertions, 2);

  ClearDocumentCache();
  EXPECT_FALSE(SnapshotDocument(a).revisionsKnown);
}

}  // namespace
