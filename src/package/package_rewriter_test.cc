/*
 * Tests RewritePackage, RewritePackageBytes and CreateTemporaryPackage on packages on disk and in
 * memory. RawEntries reads every entry as it lies in the archive: method, CRC, time, size,
 * attributes, the extra fields of both the directory record and the local header, and the
 * compressed bytes. With that, a test can demand that untouched entries come through bit for bit
 * while edited ones are deflated. Fixtures come from DocxWith, HandmadeZip or an optional corpus
 * folder. Most tests end by requiring the folder to hold only the document, which shows no
 * temporary file was left, and every refusal requires the original bytes unchanged.
 */
#include "package/package_rewriter.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "package/package_reader.h"
#include "platform/platform.h"
#include "support/corpus.h"
#include "support/docx_fixture.h"
#include "support/handmade_zip.h"
#include "support/package_entry_bytes.h"
#include "support/package_part_text.h"
#include "support/package_rewrites.h"

namespace fs = std::filesystem;

namespace {

// An entry as it lies in the archive, before any inflating.
struct RawEntry {
  // Taken from the package reader's listing, so it is the stored name the rewriter matches, not
  // one an extra field may claim.
  std::string name;
  int32_t method = 0;
  uint32_t crc = 0;
  time_t mtime = 0;
  uint64_t size = 0;
  uint8_t opsys = 0;
  uint32_t attributes = 0;
  std::string extraFields;  ///< id, length and data of each, directory record and local header
  // Read with ZIP_FL_COMPRESSED, so two entries are equal only if their compressed streams match,
  // not merely their inflated content.
  std::string compressed;

  // Every field must match, so an entry recompressed to the same content still differs through
  // method, compressed bytes or extra fields.
  bool operator==(const RawEntry& o) const {
    return name == o.name && method == o.method && crc == o.crc && mtime == o.mtime && size == o.size &&
           opsys == o.opsys && attributes == o.attributes && extraFields == o.extraFields && compressed == o.compressed;
  }
};

// Empty when either the package reader or libzip cannot open the file; callers that assert a
// non-empty list catch that. Entries come in archive order, so index i of two results is
// comparable only when a rewrite kept the order.
std::vector<RawEntry> RawEntries(const std::string& path) {
  std::vector<RawEntry> entries;
  PackageArchive names;
  if (!OpenPackage(path, &names)) return entries;
  int error = 0;
  // A second open through libzip supplies stat, attributes and extra fields, while names come from
  // the reader opened above; both are walked by the same index.
  zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY, &error);
  if (!zip) return entries;
  for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
    auto index = static_cast<zip_uint64_t>(i);
    RawEntry entry;
    PackageEntryName(names, index, &entry.name);
    zip_stat_t stat;
    zip_stat_index(zip, index, 0, &stat);
    entry.method = stat.comp_method;
    entry.crc = stat.crc;
    entry.mtime = stat.mtime;
    entry.size = stat.size;
    zip_file_get_external_attributes(zip, index, 0, &entry.opsys, &entry.attributes);
    // The central record's fields come first, then the local header's, so a change in either one
    // changes the string.
    for (zip_flags_t where : {ZIP_FL_CENTRAL, ZIP_FL_LOCAL}) {
      for (zip_int16_t k = 0; k < zip_file_extra_fields_count(zip, index, where); ++k) {
        zip_uint16_t id = 0;
        zip_uint16_t length = 0;
        const zip_uint8_t* data =
            zip_file_extra_field_get(zip, index, static_cast<zip_uint16_t>(k), &id, &length, where);
        // Field id 1 of length 4 becomes "1:4:" followed by its four bytes, so a length change
        // cannot hide inside the concatenation.
        entry.extraFields += std::to_string(id) + ":" + std::to_string(length) + ":";
        if (data) entry.extraFields.append(reinterpret_cast<const char*>(data), length);
      }
    }
    // The buffer is sized from comp_size, then cut to what zip_fread returned (empty on a read
    // error); if the entry cannot be opened, it keeps comp_size zero bytes.
    entry.compressed.resize(static_cast<size_t>(stat.comp_size));
    if (zip_file_t* file = zip_fopen_index(zip, index, ZIP_FL_COMPRESSED)) {
      // No read for a zero-length entry such as a "word/" directory, where &compressed[0] would be
      // out of range.
      zip_int64_t n = entry.compressed.empty() ? 0 : zip_fread(file, &entry.compressed[0], entry.compressed.size());
      entry.compressed.resize(n < 0 ? 0 : static_cast<size_t>(n));
      zip_fclose(file);
    }
    entries.push_back(entry);
  }
  // Opened read-only, so the archive is discarded rather than closed and written.
  zip_discard(zip);
  return entries;
}

const RawEntry* FindRaw(const std::vector<RawEntry>& entries, const std::string& name) {
  for (const RawEntry& e : entries) {
    if (e.name == name) return &e;
  }
  return nullptr;
}

// "(unreadable)" keeps an archive that won't open apart from one whose comment is empty;
// ZIP_FL_ENC_RAW returns the comment bytes as stored.
std::string ArchiveComment(const std::string& path) {
  int error = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY, &error);
  if (!zip) return "(unreadable)";
  int length = 0;
  const char* comment = zip_get_archive_comment(zip, &length, ZIP_FL_ENC_RAW);
  std::string result = comment ? std::string(comment, static_cast<size_t>(length)) : "";
  zip_discard(zip);
  return result;
}

// Opened for writing; zip_close writes the archive back with the comment, while a failed set
// discards it and leaves the file as it was.
bool SetArchiveComment(const std::string& path, const std::string& comment) {
  int error = 0;
  zip_t* zip = zip_open(path.c_str(), 0, &error);
  if (!zip) return false;
  if (zip_set_archive_comment(zip, comment.data(), static_cast<zip_uint16_t>(comment.size())) != 0) {
    zip_discard(zip);
    return false;
  }
  return zip_close(zip) == 0;
}

// "(absent)" stands for a missing or unreadable entry, so a failed EXPECT_EQ prints it instead of
// an empty string.
std::string Entry(const std::string& path, const char* name) {
  std::string bytes;
  return ReadPackageEntry(path, name, &bytes) ? bytes : "(absent)";
}

TEST(PackageRewriter, ReplacesEditedEntriesInPlaceAndCopiesTheRestAsStored) {
  TempDir dir;
  std::string path = dir.File("a.docx");
  ASSERT_TRUE(WriteDocx(path, DocxWith({{"docProps/core.xml", CoreXml("<dc:title>Old</dc:title>")},
                                        {"docProps/app.xml", AppXml("<Company>C</Company>")},
                                        {"word/settings.xml", SettingsXml("")}})));
  // Given a comment first so the test can show that the rewritten package carries none.
  ASSERT_TRUE(SetArchiveComment(path, "a comment the new package drops"));
  std::vector<std::string> before = ListEntries(path);
  std::vector<RawEntry> rawBefore = RawEntries(path);
  ASSERT_EQ(rawBefore.size(), before.size());

  std::string core = CoreXml("<dc:title>New</dc:title>");
  ASSERT_TRUE(RewritePackagePart(path, kCorePropertiesEntry, core));

  EXPECT_EQ(ListEntries(path), before);
  EXPECT_EQ(Entry(path, kCorePropertiesEntry), core);
  std::vector<RawEntry> rawAfter = RawEntries(path);
  ASSERT_EQ(rawAfter.size(), rawBefore.size());
  // The entry list is unchanged, so positions line up: the edited entry must now be deflated with
  // the new content's size, and each other entry must be raw-identical.
  for (size_t i = 0; i < rawBefore.size(); ++i) {
    if (rawBefore[i].name == kCorePropertiesEntry) {
      EXPECT_EQ(rawAfter[i].method, ZIP_CM_DEFLATE);
      EXPECT_EQ(rawAfter[i].size, core.size());
    } else {
      EXPECT_TRUE(rawAfter[i] == rawBefore[i]) << rawBefore[i].name;
    }
  }
  EXPECT_EQ(ArchiveComment(path), "");
  // Only the document remains, so no temporary file was left beside it.
  EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"a.docx"});
}

TEST(PackageRewriter, AppendsNewNamesInByteOrderAndMatchesNamesExactly) {
  TempDir dir;
  std::string path = dir.File("a.docx");
  ASSERT_TRUE(WriteDocx(path, DocxWith({{"docProps/core.xml", CoreXml("")}})));
  std::vector<std::string> before = ListEntries(path);
  std::string document = Entry(path, kDocumentEntry);

  // PartEdits orders by bytes: 'W' (0x57) sorts before 'c' (0x63), which sorts before 'w' (0x77),
  // and "WORD" sorts before "Word" because 'O' is 0x4F and 'o' is 0x6F.
  PartEdits edits = {{"word/zeta.xml", "<z/>"},
                     {"customXml/item1.xml", "<c/>"},
                     {"Word/A.xml", "<a/>"},
                     {"WORD/DOCUMENT.XML", "<not-the-document/>"},
                     {"docProps/core.xml", "<core/>"}};
  ASSERT_TRUE(RewritePackage(path, edits));

  std::vector<std::string> expected = before;
  // docProps/core.xml already exists and is replaced in place; the four new names are appended in
  // the map's byte order.
  for (const char* name : {"WORD/DOCUMENT.XML", "Word/A.xml", "customXml/item1.xml", "word/zeta.xml"})
    expected.push_back(name);
  EXPECT_EQ(ListEntries(path), expected);
  // WORD/DOCUMENT.XML was added as a new entry, so names match case-exactly and the real document
  // is untouched.
  EXPECT_EQ(Entry(path, kDocumentEntry), document);
  EXPECT_EQ(Entry(path, kCorePropertiesEntry), "<core/>");
  EXPECT_EQ(Entry(path, "customXml/item1.xml"), "<c/>");
  EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"a.docx"});
}

TEST(PackageRewriter, KeepsStoredAndEmptyEntriesAsTheyWere) {
  // Word leaves some entries stored; a copy must not deflate them.
  std::vector<HandmadeEntry> entries = {{"[Content_Types].xml", "<Types/>"},
                                        {"_rels/.rels", "<Relationships/>"},
                                        {"word/", ""},
                                        {"word/document.xml", "<w:document/>"},
                                        {"word/media/image1.bin", std::string("\x89PNG\0\1\2", 7)}};
  TempDir dir;
  std::string path = dir.File("stored.docx");
  // The handmade archive holds a directory entry with empty data and a binary entry, and the loop
  // below requires every original entry to still be stored after the rewrite.
  ASSERT_TRUE(WriteFileBytes(path, HandmadeZip(entries)));
  std::vector<RawEntry> before = RawEntries(path);
  ASSERT_EQ(before.size(), entries.size());

  ASSERT_TRUE(RewritePackagePart(path, "docProps/core.xml", "<core/>"));
  std::vector<RawEntry> after = RawEntries(path);
  // The fixture has no docProps/core.xml, so the edit appends it as the only new entry after the
  // five originals.
  ASSERT_EQ(after.size(), before.size() + 1);
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(after[i].method, ZIP_CM_STORE) << before[i].name;
    EXPECT_TRUE(after[i] == before[i]) << before[i].name;
  }
  EXPECT_EQ(after.back().name, "docProps/core.xml");
}

TEST(PackageRewriter, KeepsStoredNamesOverUnicodePathFields) {
  HandmadeEntry impostor{"word/other.xml", "<impostor/>"};
  // The impostor's central record carries a Unicode Path field made from its stored name and
  // word/document.xml, so matching by that field would hit the impostor instead of the document.
  impostor.centralExtra = UnicodePathField("word/other.xml", "word/document.xml");
  TempDir dir;
  std::string path = dir.File("a.docx");
  ASSERT_TRUE(WriteFileBytes(path, HandmadeZip({{"[Content_Types].xml", "<Types/>"},
                                                {"_rels/.rels", "<Relationships/>"},
                                                impostor,
                                                {"word/document.xml", "<doc/>"}})));
  // The edit must reach the entry stored as word/document.xml; the listing and the impostor's
  // unchanged content show that the field was ignored.
  ASSERT_TRUE(RewritePackagePart(path, kDocumentEntry, "<new/>"));
  EXPECT_EQ(ListEntries(path),
            (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "word/other.xml", "word/document.xml"}));
  EXPECT_EQ(Entry(path, "word/other.xml"), "<impostor/>");
  EXPECT_EQ(Entry(path, kDocumentEntry), "<new/>");
}

TEST(PackageRewriter, RefusesPackagesThatLackARequiredEntry) {
  // Each of the three required entries is left out in turn; every variant must be refused with its
  // bytes unchanged and no temporary file.
  for (const char* missing : {kContentTypesEntry, kRelationshipsEntry, kDocumentEntry}) {
    FixtureEntries entries;
    for (const auto& entry : DocxWith({{"docProps/core.xml", CoreXml("")}})) {
      if (entry.first != missing) entries.push_back(entry);
    }
    TempDir dir;
    std::string path = dir.File("a.docx");
    ASSERT_TRUE(WriteDocx(path, entries));
    std::string original = ReadFileBytes(path);
    EXPECT_FALSE(RewritePackagePart(path, kCorePropertiesEntry, "<core/>")) << missing;
    EXPECT_TRUE(ReadFileBytes(path) == original) << missing;
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"a.docx"}) << missing;
  }
}

TEST(PackageRewriter, LeavesFilesThatAreNoPackageAlone) {
  TempDir dir;
  std::string path = dir.File("text.docx");
  ASSERT_TRUE(WriteFileBytes(path, "just some text, not a ZIP archive at all\n"));
  EXPECT_FALSE(RewritePackagePart(path, kCorePropertiesEntry, "<core/>"));
  EXPECT_EQ(ReadFileBytes(path), "just some text, not a ZIP archive at all\n");
  // A path that does not exist fails too and creates nothing; the folder still holds only
  // text.docx.
  EXPECT_FALSE(RewritePackagePart(dir.File("missing.docx"), kCorePropertiesEntry, "<core/>"));
  EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"text.docx"});
}

TEST(PackageRewriter, ChangesDocumentsWhoseNamesFillTheFileSystemsLimit) {
  // 255 bytes, the most one name may have: the temporary name beside each
  // must be shortened to fit, on a character boundary.
  auto repeat = [](const std::string& piece, size_t times) {
    std::string text;
    for (size_t i = 0; i < times; ++i) text += piece;
    return text;
  };
  // Byte lengths: 250+5=255, 125×2+5=255, 83×3+5=254 and 62×4+5=253, each as close to 255 as whole
  // characters allow.
  const std::pair<const char*, std::string> names[] = {
      {"ASCII", repeat("n", 250) + ".docx"},
      {"two-byte characters", repeat("\xC3\xA9", 125) + ".docx"},
      {"three-byte characters", repeat("\xE2\x82\xAC", 83) + ".docx"},
      {"four-byte characters", repeat("\xF0\x9F\x98\x80", 62) + ".docx"}};
  for (const auto& [what, name] : names) {
    SCOPED_TRACE(what);
    TempDir dir;
    std::string path = dir.File(name);
    // libzip writes beside the archive under a longer name; the fixture is
    // made under a short one.
    ASSERT_TRUE(WriteDocx(dir.File("short.docx"), MinimalDocxEntries()));
    std::error_code error;
    // fs::u8path reads the name as UTF-8, so the multi-byte names reach the file system unchanged
    // on every platform.
    fs::rename(fs::u8path(dir.File("short.docx")), fs::u8path(path), error);
    // GTEST_SKIP returns from the whole test, so the name kinds after a refused one are not tried.
    if (error) GTEST_SKIP() << "the file system refuses a name of 255 bytes: " << error.message();
    std::string core = CoreXml("<dc:title>New</dc:title>");
    EXPECT_TRUE(RewritePackagePart(path, kCorePropertiesEntry, core));
    EXPECT_EQ(Entry(path, kCorePropertiesEntry), core);
    // Only the long name remains, so the shortened temporary name was created and then moved or
    // removed.
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{name});
  }
}

TEST(PackageRewriter, FailsCleanlyWhenNoTemporaryFileCanBeMade) {
  // Every name the attempts may take is someone else's file.
  TempDir dir;
  std::string package = dir.File("a.docx");
  std::vector<std::string> taken;
  // Attempts 0 to 199 for process 7 and tick 9 are all taken; the test holds only if
  // CreateTemporaryPackage gives up within these names.
  for (unsigned attempt = 0; attempt < 200; ++attempt) {
    taken.push_back(TemporaryPackagePath(package, 7, 9, attempt));
    ASSERT_TRUE(WriteFileBytes(taken.back(), "someone else's"));
  }
  std::string temp;
  FILE* file = nullptr;
  EXPECT_FALSE(CreateTemporaryPackage(package, 0600, 7, 9, &temp, &file));
  EXPECT_EQ(file, nullptr);
  // The count equals the taken names: no file was created, and a.docx itself never existed.
  EXPECT_EQ(FolderEntries(dir.path()).size(), taken.size());
  for (const std::string& name : taken) EXPECT_EQ(ReadFileBytes(name), "someone else's");
}

TEST(PackageRewriter, LeavesAReadOnlyPackageAlone) {
  TempDir dir;
  std::string path = dir.File("a.docx");
  ASSERT_TRUE(WriteDocx(path, MinimalDocxEntries()));
  std::string original = ReadFileBytes(path);
  // Write bits are removed for everyone, so the rewrite must be refused.
  fs::permissions(fs::u8path(path), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  EXPECT_FALSE(RewritePackagePart(path, kCorePropertiesEntry, "<core/>"));
  fs::permissions(fs::u8path(path), fs::perms::owner_write, fs::perm_options::add);
  EXPECT_TRUE(ReadFileBytes(path) == original);
  EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"a.docx"});
}

#ifndef _WIN32
TEST(PackageRewriter, LeavesAPackageInAReadOnlyFolderAlone) {
  TempDir dir;
  std::string folder = dir.File("locked");
  fs::create_directory(folder);
  std::string path = folder + "/a.docx";
  ASSERT_TRUE(WriteDocx(path, MinimalDocxEntries()));
  std::string original = ReadFileBytes(path);
  // The folder is left read and execute for its owner only, so no new entry, and so no temporary
  // file, can be made in it.
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  // A successful probe write shows this user bypasses folder permissions, so the refusal cannot be
  // tested.
  bool privileged = WriteFileBytes(folder + "/probe", "x");
  if (!privileged) {
    EXPECT_FALSE(RewritePackagePart(path, kCorePropertiesEntry, "<core/>"));
    EXPECT_TRUE(ReadFileBytes(path) == original);
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"a.docx"});
  }
  // Owner rights are restored before any skip so that TempDir can delete the folder, the document
  // and the probe.
  fs::permissions(folder, fs::perms::owner_all);
  if (privileged) GTEST_SKIP() << "this user may write into read-only folders";
}

TEST(PackageRewriter, KeepsPermissionBits) {
  TempDir dir;
  std::string path = dir.File("a.docx");
  ASSERT_TRUE(WriteDocx(path, MinimalDocxEntries()));
  // Mode 0640: owner read-write, group read-only; it must survive the replace.
  const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  fs::permissions(path, mode);
  ASSERT_TRUE(RewritePackagePart(path, kCorePropertiesEntry, "<core/>"));
  EXPECT_EQ(fs::status(path).permissions(), mode);
}

TEST(PackageRewriter, TemporaryNameNeverFollowsALink) {
  TempDir dir;
  std::string package = dir.File("a.docx");
  std::string victim = dir.File("victim");
  ASSERT_TRUE(WriteFileBytes(victim, "precious"));
  // A symlink occupies attempt 0's name and points at the victim; exclusive creation must refuse
  // it and take attempt 1's name.
  fs::create_symlink(victim, TemporaryPackagePath(package, 7, 9, 0));
  std::string temp;
  FILE* file = nullptr;
  ASSERT_TRUE(CreateTemporaryPackage(package, 0600, 7, 9, &temp, &file));
  EXPECT_EQ(temp, TemporaryPackagePath(package, 7, 9, 1));
  EXPECT_TRUE(WriteFileBytes(file, "new", 3));
  EXPECT_TRUE(CloseFile(file));
  // Writes through the new file never reached the link's target.
  EXPECT_EQ(ReadFileBytes(victim), "precious");
}
#endif

TEST(PackageRewriter, TemporaryNameSkipsAnExistingFile) {
  TempDir dir;
  std::string package = dir.File("a.docx");
  // Attempt 0 is the package path plus ".pid.tick.tmp"; attempt 1 below inserts its number before
  // ".tmp".
  EXPECT_EQ(TemporaryPackagePath(package, 1234, 5678, 0), package + ".1234.5678.tmp");
  std::string first = TemporaryPackagePath(package, 1234, 5678, 0);
  ASSERT_TRUE(WriteFileBytes(first, "someone else's"));

  std::string temp;
  FILE* file = nullptr;
  ASSERT_TRUE(CreateTemporaryPackage(package, 0, 1234, 5678, &temp, &file));
  EXPECT_EQ(temp, package + ".1234.5678.1.tmp");
  EXPECT_TRUE(WriteFileBytes(file, "ours", 4));
  EXPECT_TRUE(CloseFile(file));
  EXPECT_EQ(ReadFileBytes(first), "someone else's");
  EXPECT_EQ(ReadFileBytes(temp), "ours");
}

// Takes every stride-th file, starting with the first: 12 files with stride 5 give indices 0, 5
// and 10.
std::vector<fs::path> CorpusSample(const std::string& corpus, size_t stride) {
  const std::vector<std::string> all = CorpusFiles(corpus);
  std::vector<fs::path> sample;
  for (size_t i = 0; i < all.size(); i += stride) sample.push_back(fs::u8path(all[i]));
  return sample;
}

TEST(PackageRewriter, CopiesCorpusEntriesUnchanged) {
  const std::string corpus = CorpusDir();
  if (!CorpusFolderExists(corpus)) GTEST_SKIP() << "corpus folder absent: " << corpus;
  TempDir dir;
  // Every fifth file still covers stored entries, extra fields and data descriptors.
  std::vector<fs::path> sample = CorpusSample(corpus, 5);
  int files = 0;
  for (const fs::path& source : sample) {
    std::string path = dir.File("copy" + std::to_string(files++) + ".docx");
    fs::copy_file(source, fs::u8path(path));
    // The copy keeps the corpus file's read-only mode, so owner write is added before it can be
    // rewritten.
    fs::permissions(fs::u8path(path), fs::perms::owner_write, fs::perm_options::add);  // the corpus is read-only
    std::vector<RawEntry> before = RawEntries(path);
    ASSERT_FALSE(before.empty()) << source;
    std::string text;
    // A package without word/document.xml must be refused and left byte-identical.
    if (!ReadPackageEntry(path, kDocumentEntry, &text)) {
      // Some packages keep their main part under another name; they are never rewritten.
      std::string original = ReadFileBytes(path);
      EXPECT_FALSE(RewritePackagePart(path, kCorePropertiesEntry, "<core/>")) << source;
      EXPECT_TRUE(ReadFileBytes(path) == original) << source;
      continue;
    }
    ASSERT_TRUE(RewritePackagePart(path, kCorePropertiesEntry, CoreXml("<dc:title>T</dc:title>"))) << source;
    std::vector<RawEntry> after = RawEntries(path);
    // Entries are matched by name because core.xml may be appended when the source lacks it, which
    // moves nothing else but adds one entry.
    for (const RawEntry& old : before) {
      if (old.name == kCorePropertiesEntry) continue;
      const RawEntry* now = FindRaw(after, old.name);
      ASSERT_NE(now, nullptr) << source << " " << old.name;
      EXPECT_TRUE(*now == old) << source << " " << old.name;
    }
    EXPECT_TRUE(ReadPackagePartText(path, kDocumentEntry, &text));
  }
  // files counts every sampled copy, refused ones included, so zero means the corpus had no .docx
  // at all.
  if (files == 0) GTEST_SKIP() << "no .docx files in " << corpus;
}

}  // namespace

// An embedded package is written anew in memory by the same rules: edited
// entries in their place, removed ones gone, every other entry exactly as
// stored; what is no package is refused and `out` left as it was.
TEST(PackageRewriter, RewritesAPackageHeldInMemory) {
  TempDir dir;
  const std::string source = dir.File("embedded.docx");
  ASSERT_TRUE(WriteDocx(source, DocxWith({{"docProps/core.xml", CoreXml("<dc:creator>Jane</dc:creator>")},
                                          {"docProps/custom.xml", "<Properties/>"},
                                          {"word/settings.xml", SettingsXml("")}})));
  const std::string bytes = ReadFileBytes(source);
  const std::string core = CoreXml("");
  std::string out;
  // core.xml is edited in place and custom.xml is removed in the same call; the result goes to a
  // file so it can be read like any package.
  ASSERT_TRUE(RewritePackageBytes(bytes, {{kCorePropertiesEntry, core}}, {"docProps/custom.xml"}, &out));
  const std::string rewritten = dir.File("rewritten.docx");
  ASSERT_TRUE(WriteFileBytes(rewritten, out));

  std::vector<std::string> expected = ListEntries(source);
  // The expected list is the source's list minus custom.xml, in the same order, since core.xml
  // keeps its position.
  expected.erase(std::find(expected.begin(), expected.end(), "docProps/custom.xml"));
  EXPECT_EQ(ListEntries(rewritten), expected);
  EXPECT_EQ(Entry(rewritten, kCorePropertiesEntry), core);
  std::vector<RawEntry> before = RawEntries(source), after = RawEntries(rewritten);
  // Each entry that survives and was not edited must be raw-identical to the source's entry of the
  // same name.
  for (const RawEntry& entry : after) {
    if (entry.name == kCorePropertiesEntry) continue;
    const auto old =
        std::find_if(before.begin(), before.end(), [&](const RawEntry& e) { return e.name == entry.name; });
    ASSERT_NE(old, before.end()) << entry.name;
    EXPECT_TRUE(entry == *old) << entry.name;
  }

  // Three inputs: empty bytes, a ZIP local-header signature followed by junk, and the first 40
  // bytes of a valid package; each must fail with out untouched.
  for (const std::string& damaged : {std::string(), std::string("PK\x03\x04", 4) + "damaged", bytes.substr(0, 40)}) {
    std::string untouched = "before";
    EXPECT_FALSE(RewritePackageBytes(damaged, {{kCorePropertiesEntry, core}}, {}, &untouched));
    EXPECT_EQ(untouched, "before");
  }
}
