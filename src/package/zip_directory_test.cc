/*
 * Writes a docx fixture, then rewrites its bytes with comments, truncations or a removed
 * directory. For each case it checks that ReadZipDirectory finds the same entry names as
 * ListEntries, or fails, within the number of positioned reads the case allows.
 */
#include "package/zip_directory.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "platform/test_control.h"
#include "support/docx_fixture.h"

namespace {

// The directory of the file at path as the field reads read it.
bool ReadDirectoryOf(const std::string& path, ZipDirectory* directory, uint64_t* reads) {
  PositionedFileStamp stamp;
  PositionedFile* file = OpenFileForPositionedReading(path, &stamp);
  if (!file) return false;
  // The tally is taken just around ReadZipDirectory, so the difference counts only that call's
  // reads.
  const PositionedReadTally before = CurrentPositionedReadTally();
  const bool ok = ReadZipDirectory(file, stamp, directory);
  *reads = CurrentPositionedReadTally().reads - before.reads;
  ClosePositionedFile(file);
  return ok;
}

// The archive with a comment of `size` bytes after its end record.
std::string WithComment(std::string archive, size_t size) {
  // The comment length sits at bytes 20 and 21, low byte first; 9000 = 0x2328 is written as 0x28
  // then 0x23.
  const size_t end = archive.rfind("PK\5\6");
  archive[end + 20] = static_cast<char>(size & 0xFF);
  archive[end + 21] = static_cast<char>(size >> 8);
  return archive + std::string(size, 'c');
}

TEST(ZipDirectory, FindsTheDirectoryAndItsEntriesWhereverTheEndRecordIs) {
  TempDir dir;
  const std::string path = dir.File("a.docx");
  ASSERT_TRUE(WriteDocx(path, DocxWith({{"docProps/core.xml", CoreXml("<dc:title>T</dc:title>")}})));
  const std::string sound = ReadFileBytes(path);
  // A 9000-byte comment puts the record outside the first 4096 bytes, so the wider read adds one.
  // The cut comment fails in both rounds, and each round costs one read.
  const struct {
    const char* what;
    std::string bytes;
    bool found;
    uint64_t mostReads;
  } cases[] = {
      {"end record last", sound, true, 1},
      {"short comment", WithComment(sound, 100), true, 1},
      // The record lies before the first 4 KiB read: one more read finds it.
      {"comment longer than the first read", WithComment(sound, 9000), true, 2},
      {"comment length past the end", WithComment(sound, 100).substr(0, sound.size() + 50), false, 2},
      {"directory cut short", sound.substr(0, sound.rfind("PK\1\2")) + sound.substr(sound.rfind("PK\5\6")), false, 2},
      {"too short for an end record", sound.substr(sound.size() - 21), false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case overwrites the same path before reading it.
    ASSERT_TRUE(WriteFileBytes(path, c.bytes));
    ZipDirectory directory;
    uint64_t reads = 0;
    EXPECT_EQ(ReadDirectoryOf(path, &directory, &reads), c.found);
    EXPECT_LE(reads, c.mostReads);
    if (!c.found) continue;
    // Names are compared in order, entry by entry.
    ASSERT_EQ(directory.entries.size(), ListEntries(path).size());
    for (size_t i = 0; i < directory.entries.size(); ++i) EXPECT_EQ(directory.entries[i].name, ListEntries(path)[i]);
  }
}

}  // namespace
