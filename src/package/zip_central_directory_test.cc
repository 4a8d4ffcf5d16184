/*
 * Builds small stored archives byte by byte, optionally with ZIP64 size fields or a ZIP64 end
 * record and locator, and runs the decoders on them. Locate chains the end-record search, the
 * classic decode and the ZIP64 lookup in the order a reader uses them. Altered copies of these
 * archives check how a missing or misplaced ZIP64 record, a fake end record in a comment, strict
 * against lenient rules, and cut-short or miscounted directories are handled.
 */
#include "package/zip_central_directory.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/handmade_zip.h"

namespace {

// An entry of a stored archive, with what its directory record may get
// wrong or move into a ZIP64 field.
struct Entry {
  // Defaults give a plain entry on disk 0 with no extra field.
  Entry(std::string entryName, std::string entryData, bool zip64Sizes = false, std::string extra = "",
        uint16_t entryDisk = 0)
      : name(std::move(entryName)),
        data(std::move(entryData)),
        sizesInZip64(zip64Sizes),
        extraAfter(std::move(extra)),
        disk(entryDisk) {}
  std::string name;
  std::string data;
  bool sizesInZip64 = false;  // sizes all ones in the record, the real ones in a ZIP64 field
  std::string extraAfter;     // appended to the record's extra field
  // Written into the record's disk-start field; strict rules refuse any value other than 0 or
  // 0xFFFF.
  uint16_t disk = 0;
};

// The ZIP64 extra field for a stored entry whose two sizes moved there;
// `cut` drops that many bytes from its end.
std::string Zip64Sizes(uint64_t size, size_t cut = 0) {
  // The same size is written twice because a stored entry's compressed size equals its size.
  // TakeZip64Values reads size first, so a cut of 4 leaves size readable and compressed short.
  std::string values;
  HandmadePut64(&values, size);
  HandmadePut64(&values, size);
  values.resize(values.size() - cut);
  std::string field;
  // ID 1 with the length of what remains after the cut, so the field stays inside its record and
  // is only too short for both values.
  HandmadePut16(&field, 1);
  HandmadePut16(&field, values.size());
  return field + values;
}

struct Archive {
  std::string bytes;
  uint64_t directoryOffset = 0;
  uint64_t directorySize = 0;
};

// A stored archive; with `zip64End` its end record defers every location to
// a ZIP64 end record, found through its locator, as large archives do.
Archive Build(const std::vector<Entry>& entries, bool zip64End, size_t sizeCut = 0) {
  // The local headers and data come first, then the directory, then the optional ZIP64 records,
  // then the classic end record.
  Archive archive;
  std::string directory;
  for (const Entry& e : entries) {
    // The offset of the local header, written later into the directory record's 32-bit offset
    // field, which is never deferred here.
    const uint64_t offset = archive.bytes.size();
    archive.bytes += std::string("PK\3\4", 4);
    HandmadePut16(&archive.bytes, 20);
    HandmadePut16(&archive.bytes, 0);  // flags
    HandmadePut16(&archive.bytes, 0);  // stored
    HandmadePut32(&archive.bytes, 0);  // time, date
    HandmadePut32(&archive.bytes, 0);  // CRC, unchecked here
    HandmadePut32(&archive.bytes, e.data.size());
    HandmadePut32(&archive.bytes, e.data.size());
    HandmadePut16(&archive.bytes, e.name.size());
    // The local extra length is 0 even where the directory record carries an extra field.
    HandmadePut16(&archive.bytes, 0);
    archive.bytes += e.name + e.data;

    // The ZIP64 field comes first and `extraAfter` follows it.
    const std::string extra = (e.sizesInZip64 ? Zip64Sizes(e.data.size(), sizeCut) : "") + e.extraAfter;
    // After the signature come the versions at 4 and 6, flags at 8, method at 10, time and date at
    // 12, CRC at 16, the two sizes at 20 and 24, the three lengths at 28 to 32, disk at 34,
    // attributes at 36 and 38, and the offset at 42: 46 bytes in all.
    directory += std::string("PK\1\2", 4);
    HandmadePut16(&directory, 20);
    HandmadePut16(&directory, 20);
    HandmadePut16(&directory, 0);
    HandmadePut16(&directory, 0);
    HandmadePut32(&directory, 0);
    HandmadePut32(&directory, 0x1234);
    HandmadePut32(&directory, e.sizesInZip64 ? 0xFFFFFFFFu : e.data.size());
    HandmadePut32(&directory, e.sizesInZip64 ? 0xFFFFFFFFu : e.data.size());
    HandmadePut16(&directory, e.name.size());
    HandmadePut16(&directory, extra.size());
    HandmadePut16(&directory, 0);       // comment
    HandmadePut16(&directory, e.disk);  // disk
    HandmadePut16(&directory, 0);
    HandmadePut32(&directory, 0);
    HandmadePut32(&directory, offset);
    directory += e.name + extra;
  }
  archive.directoryOffset = archive.bytes.size();
  archive.directorySize = directory.size();
  archive.bytes += directory;
  if (zip64End) {
    // The ZIP64 end record: its signature, the 8-byte size of the rest (56 - 12 = 44), two
    // versions, disks at 16 and 20, counts at 24 and 32, size at 40 and offset at 48.
    const uint64_t recordOffset = archive.bytes.size();
    archive.bytes += std::string("PK\6\6", 4);
    HandmadePut64(&archive.bytes, kZip64EndRecordSize - 12);
    HandmadePut16(&archive.bytes, 45);
    HandmadePut16(&archive.bytes, 45);
    HandmadePut32(&archive.bytes, 0);
    HandmadePut32(&archive.bytes, 0);
    HandmadePut64(&archive.bytes, entries.size());
    HandmadePut64(&archive.bytes, entries.size());
    HandmadePut64(&archive.bytes, archive.directorySize);
    HandmadePut64(&archive.bytes, archive.directoryOffset);
    // The 20-byte locator: signature, a 4-byte disk, the 8-byte record offset at 8 and a 4-byte
    // disk total.
    archive.bytes += std::string("PK\6\7", 4);
    HandmadePut32(&archive.bytes, 0);
    HandmadePut64(&archive.bytes, recordOffset);
    HandmadePut32(&archive.bytes, 1);
  }
  // With `zip64End`, the count, size and offset are all ones, the three fields
  // ZipEndRecordDefersToZip64 tests; the comment length is 0.
  archive.bytes += std::string("PK\5\6", 4);
  HandmadePut16(&archive.bytes, 0);
  HandmadePut16(&archive.bytes, 0);
  HandmadePut16(&archive.bytes, zip64End ? 0xFFFF : entries.size());
  HandmadePut16(&archive.bytes, zip64End ? 0xFFFF : entries.size());
  HandmadePut32(&archive.bytes, zip64End ? 0xFFFFFFFFu : archive.directorySize);
  HandmadePut32(&archive.bytes, zip64End ? 0xFFFFFFFFu : archive.directoryOffset);
  HandmadePut16(&archive.bytes, 0);
  return archive;
}

// Reads from the archive's bytes, as a file would give them.
ZipReadAt ReaderOf(const std::string& bytes) {
  // The bounds test is written so that it cannot overflow. The lambda captures `bytes` by
  // reference, so the string must outlive the reader.
  return [&bytes](uint64_t offset, uint64_t size, std::string* out) {
    if (offset > bytes.size() || size > bytes.size() - offset) return false;
    *out = bytes.substr(static_cast<size_t>(offset), static_cast<size_t>(size));
    return true;
  };
}

// Where the end records say the directory is, as the field reads find it.
bool Locate(const std::string& bytes, ZipDirectoryPlace* place, Zip64Lookup* lookup) {
  // Only the last candidate is used, with tailOffset 0 because the whole file serves as the tail.
  const size_t end = FindZipEndRecordBefore(bytes, bytes.size());
  if (end == std::string::npos || !DecodeZipEndRecord(bytes, end, 0, place)) return false;
  *lookup = FindZip64EndRecord(bytes, end, 0, bytes.size(), ReaderOf(bytes), place);
  return true;
}

TEST(ZipCentralDirectory, FindsTheDirectoryThroughTheClassicOrTheZip64EndRecord) {
  // Neither entry moves its sizes to a ZIP64 field; only the end records differ between the two
  // rounds.
  const std::vector<Entry> entries = {{"[Content_Types].xml", "<Types/>"}, {"word/document.xml", "<w:document/>"}};
  for (const bool zip64 : {false, true}) {
    SCOPED_TRACE(zip64 ? "ZIP64" : "classic");
    const Archive archive = Build(entries, zip64);
    const size_t end = FindZipEndRecordBefore(archive.bytes, archive.bytes.size());
    // No comment is written, so the record takes the last 22 bytes.
    ASSERT_EQ(end, archive.bytes.size() - kZipEndRecordSize);
    EXPECT_EQ(ZipEndRecordDefersToZip64(archive.bytes, end), zip64);
    EXPECT_FALSE(ZipEndCommentCutShort(archive.bytes, end));
    ZipDirectoryPlace place;
    Zip64Lookup lookup = Zip64Lookup::kNoLocator;
    ASSERT_TRUE(Locate(archive.bytes, &place, &lookup));
    EXPECT_EQ(lookup, zip64 ? Zip64Lookup::kFound : Zip64Lookup::kNoLocator);
    EXPECT_EQ(place.count, 2u);
    EXPECT_EQ(place.countHere, 2u);
    EXPECT_EQ(place.offset, archive.directoryOffset);
    EXPECT_EQ(place.size, archive.directorySize);
    std::vector<ZipDirectoryEntry> parsed;
    ASSERT_TRUE(ParseZipDirectoryRecords(archive.bytes.substr(archive.directoryOffset, archive.directorySize),
                                         place.count, ZipRecordRules::kStrict, &parsed));
    ASSERT_EQ(parsed.size(), 2u);
    EXPECT_EQ(parsed[1].name, "word/document.xml");
    // 13 is the length of "<w:document/>".
    EXPECT_EQ(parsed[1].size, 13u);
    EXPECT_EQ(parsed[1].crc, 0x1234u);
  }
}

TEST(ZipCentralDirectory, TellsAMissingFromAMisplacedZip64EndRecord) {
  const Archive sound = Build({{"a.xml", "<a/>"}}, true);
  // The locator lies just before the classic end record.
  const size_t locator = sound.bytes.size() - kZipEndRecordSize - kZip64LocatorSize;
  std::string noLocator = sound.bytes;
  // This changes the fourth signature byte, so HasSignature fails.
  noLocator[locator + 3] = 'x';
  std::string pointsAtNothing = sound.bytes;
  // The record starts at 90 (39 bytes of local entry and 51 of directory), so lowering the low
  // byte by 4 points inside the directory, before the locator but at no "PK\6\6".
  pointsAtNothing[locator + 8] = static_cast<char>(pointsAtNothing[locator + 8] - 4);
  std::string pointsPastTheEnd = sound.bytes;
  // Offset byte 6 set to 1 adds 2^48, which puts the record far past the file's end.
  pointsPastTheEnd[locator + 14] = 1;
  const struct {
    const char* what;
    const std::string& bytes;
    Zip64Lookup lookup;
  } cases[] = {
      {"no locator", noLocator, Zip64Lookup::kNoLocator},
      {"locator names another place", pointsAtNothing, Zip64Lookup::kMisplaced},
      {"locator names a place past the end", pointsPastTheEnd, Zip64Lookup::kMisplaced},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ZipDirectoryPlace place;
    Zip64Lookup lookup = Zip64Lookup::kFound;
    ASSERT_TRUE(Locate(c.bytes, &place, &lookup));
    EXPECT_EQ(lookup, c.lookup);
    // The classic record's own values stay where no ZIP64 record was found.
    EXPECT_EQ(place.count, 0xFFFFu);
  }
}

TEST(ZipCentralDirectory, EndRecordsAreFoundFromTheBackOneCandidateAfterAnother) {
  std::string bytes = Build({{"a.xml", "<a/>"}}, false).bytes;
  const size_t real = bytes.size() - kZipEndRecordSize;
  // A comment of 30 bytes that begins with an end-record signature of its
  // own: the first candidate from the back, which the readers must be able
  // to pass over.
  bytes[real + 20] = 30;
  bytes += std::string("PK\5\6", 4) + std::string(26, '\0');
  const size_t fake = FindZipEndRecordBefore(bytes, bytes.size());
  // The scan begins at size - 22 = real + 30 and meets the fake at real + 22 before the real
  // record.
  EXPECT_EQ(fake, real + kZipEndRecordSize);
  EXPECT_EQ(FindZipEndRecordBefore(bytes, fake), real);
  EXPECT_EQ(FindZipEndRecordBefore(bytes, real), std::string::npos);
  // Exactly 30 bytes follow the real record, matching its comment length; one byte less leaves 29
  // < 30.
  EXPECT_FALSE(ZipEndCommentCutShort(bytes, real));
  EXPECT_TRUE(ZipEndCommentCutShort(bytes.substr(0, bytes.size() - 1), real)) << "the file cut in the comment";
  // A signature in the last 21 bytes leaves no room for a record.
  EXPECT_EQ(FindZipEndRecordBefore(std::string("PK\5\6") + std::string(17, '\0'), 21), std::string::npos);
}

TEST(ZipCentralDirectory, StrictRulesRefuseWhatLenientRulesReadPast) {
  std::string overrun;
  // An unrelated extra-field ID whose length of 40 overruns the 4 bytes of this extra field, since
  // no data follows.
  HandmadePut16(&overrun, 0x5455);
  HandmadePut16(&overrun, 40);  // longer than what follows
  const struct {
    const char* what;
    std::vector<Entry> entries;
    size_t sizeCut;
    bool strictReads;
    uint64_t lenientSize;  // of the entry, as lenient rules read it
  } cases[] = {
      {"sizes in a ZIP64 field", {{"a.xml", "<a/>", true}}, 0, true, 4},
      {"ZIP64 field too short for both sizes", {{"a.xml", "<a/>", true}}, 4, false, 4},
      {"extra field runs past its record", {{"a.xml", "<a/>", false, overrun}}, 0, false, 4},
      {"entry on another disk", {{"a.xml", "<a/>", false, "", 3}}, 0, false, 4},
  };
  // The cut field still gives the size under lenient rules because size comes before the
  // compressed size.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Only the directory bytes and a count of 1 are passed, so the end records play no part here.
    const Archive archive = Build(c.entries, false, c.sizeCut);
    const std::string directory = archive.bytes.substr(archive.directoryOffset, archive.directorySize);
    std::vector<ZipDirectoryEntry> strict, lenient;
    EXPECT_EQ(ParseZipDirectoryRecords(directory, 1, ZipRecordRules::kStrict, &strict), c.strictReads);
    ASSERT_TRUE(ParseZipDirectoryRecords(directory, 1, ZipRecordRules::kLenient, &lenient));
    ASSERT_EQ(lenient.size(), 1u);
    EXPECT_EQ(lenient[0].name, "a.xml");
    EXPECT_EQ(lenient[0].size, c.lenientSize);
  }
}

TEST(ZipCentralDirectory, RecordsCutShortOrMiscountedAreRefused) {
  const Archive archive = Build({{"a.xml", "<a/>"}, {"b.xml", "<b/>"}}, false);
  const std::string directory = archive.bytes.substr(archive.directoryOffset, archive.directorySize);
  std::string badSignature = directory;
  // The first record is 46 + 5 bytes with no extra field, so this is the third signature byte of
  // the second record.
  badSignature[kZipDirectoryRecordSize + 5 + 2] = 'x';
  const struct {
    const char* what;
    std::string bytes;
    uint64_t count;
  } cases[] = {
      {"cut in the second record's name", directory.substr(0, directory.size() - 2), 2},
      {"second record without its signature", badSignature, 2},
      {"more entries than the bytes can hold", directory, 1000000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const ZipRecordRules rules : {ZipRecordRules::kStrict, ZipRecordRules::kLenient}) {
      std::vector<ZipDirectoryEntry> entries;
      EXPECT_FALSE(ParseZipDirectoryRecords(c.bytes, c.count, rules, &entries));
    }
  }
}

}  // namespace
