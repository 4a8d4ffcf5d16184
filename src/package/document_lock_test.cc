// The edit lock's record of the file it holds: kept for the thread that took
// it, gone when the lock is released.
#include "package/document_lock.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/platform.h"
#include "support/docx_fixture.h"
#include "support/host_test_support.h"

namespace {

class DocumentEditLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.File("r.docx");
    ASSERT_TRUE(WriteDocx(path_, DocxWith({{"docProps/core.xml", CoreXml("<dc:title>T</dc:title>")}})));
  }
  TempDir logs_;
  host_test::ScopedLogFolder logFolder_{logs_.path()};
  TempDir dir_;
  std::string path_;
};

TEST_F(DocumentEditLockTest, RecordsTheLockedFilesIdentityForItsOwnThreadUntilReleased) {
  FileIdentityRecord expected;
  ASSERT_TRUE(GetFileIdentity(path_, &expected));
  FileIdentityRecord recorded;
  std::string resolved = path_;
  {
    DocumentEditLock lock;
    ASSERT_TRUE(lock.Acquire(&resolved));
    ASSERT_TRUE(LockedDocumentIdentity(resolved, &recorded));
    EXPECT_TRUE(recorded == expected);
    // Another document, or the same one asked for by another thread: no record.
    EXPECT_FALSE(LockedDocumentIdentity(dir_.File("other.docx"), &recorded));
    bool seenElsewhere = true;
    std::thread([&] { seenElsewhere = LockedDocumentIdentity(resolved, &recorded); }).join();
    EXPECT_FALSE(seenElsewhere);
    lock.Release();
    EXPECT_FALSE(LockedDocumentIdentity(resolved, &recorded));
    // Taken again after another save: the new identity.
    ASSERT_TRUE(WriteFileBytes(path_, ReadFileBytes(path_) + "appended"));
    ASSERT_TRUE(GetFileIdentity(path_, &expected));
    ASSERT_TRUE(lock.Acquire(&resolved));
    ASSERT_TRUE(LockedDocumentIdentity(resolved, &recorded));
    EXPECT_TRUE(recorded == expected);
  }
  // The guard's end releases it.
  EXPECT_FALSE(LockedDocumentIdentity(resolved, &recorded));
}

}  // namespace
