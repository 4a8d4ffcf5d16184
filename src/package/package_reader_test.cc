/*
 * Exercises the package reader: part-text normalisation on in-memory strings first, then reads of
 * archives written to a temporary folder, either built by the fixture helpers or assembled byte by
 * byte with HandmadeZip for damaged or unusual layouts. Most tests check the success path and also
 * check that a failed read leaves its output string exactly as it was, which is the contract the
 * reader declares. Name lookups must ignore ASCII case, while the walk over word/ parts is
 * case-sensitive. A corpus test, skipped when its folder is absent, checks each entry of real
 * files and compares the names against ListEntries.
 */
#include "package/package_reader.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/corpus.h"
#include "support/docx_fixture.h"
#include "support/handmade_zip.h"
#include "support/package_entry_bytes.h"
#include "support/package_part_text.h"
#include "support/revision_tree_scan.h"
#include "support/word_part_texts.h"

namespace {

// Kept as a std::string so the cases can build expected strings with operator+; the expected forms
// below treat it as the exact text NormalizePartText puts in front.
const std::string kDecl = StandardXmlDeclaration;

// `what` labels a failing case in the test output; `entry` matters because only names that count
// as XML parts are normalised, as the last cases show.
struct NormalizeCase {
  const char* what;
  std::string entry;
  std::string input;
  std::string expected;
};

TEST(PackageReader, NormalizesPartText) {
  // The cases cover the byte order mark, declarations with and without a UTF-8 encoding, text too
  // short to hold a declaration, a declaration that never closes, and which entry names count as
  // XML parts. Where the declaration already says UTF-8 in upper case it is kept as written, even
  // when the body needed conversion.
  const std::vector<NormalizeCase> cases = {
      {"byte order mark before a UTF-8 declaration is dropped", "word/document.xml",
       "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>"},
      {"windows-1252 text is converted and its declaration replaced", "docProps/core.xml",
       "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<t>caf\xE9</t>", kDecl + "\r\n<t>caf\xC3\xA9</t>"},
      {"a declaration without encoding is replaced", "word/settings.xml",
       "<?xml version=\"1.0\" standalone=\"yes\"?><a/>", kDecl + "<a/>"},
      {"lower-case utf-8 is replaced", "word/document.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?><a/>",
       kDecl + "<a/>"},
      {"no declaration gets one", "word/document.xml", "<a>x</a>", kDecl + "<a>x</a>"},
      {"a declaration that never closes is left alone", "word/document.xml", "<?xml version=\"1.0\" <a/>",
       "<?xml version=\"1.0\" <a/>"},
      {"an empty entry becomes the declaration alone", "word/document.xml", "", kDecl},
      {"text shorter than a declaration gets one", "word/document.xml", "<a/>", kDecl + "<a/>"},
      {"invalid bytes under a UTF-8 declaration are converted, the declaration kept", "word/document.xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><t>\xE9</t>",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><t>\xC3\xA9</t>"},
      {"only the first ?> ends the declaration", "word/document.xml", "<?xml version=\"1.0\"?><?pi UTF-8?><a/>",
       kDecl + "<?pi UTF-8?><a/>"},
      {"entries outside the XML parts stay as stored", "media/notes.txt", "caf\xE9", "caf\xE9"},
      {"[Content_Types].xml is an XML part", "[Content_Types].xml", "<Types/>", kDecl + "<Types/>"},
      {"any name ending in .xml is an XML part", "customXml/item1.xml", "<a/>", kDecl + "<a/>"},
      {"a name of just .xml is too short to count", ".xml", "<a/>", "<a/>"},
  };
  for (const NormalizeCase& c : cases) {
    std::string text = c.input;
    NormalizePartText(c.entry.c_str(), &text);
    EXPECT_EQ(text, c.expected) << c.what;
  }
  // A null entry name is accepted and leaves the text untouched, rather than being treated as an
  // XML part.
  std::string untouched = "<a/>";
  NormalizePartText(nullptr, &untouched);
  EXPECT_EQ(untouched, "<a/>");
}

TEST(PackageReader, ReadsEntriesAndNormalizedText) {
  TempDir dir;
  std::string path = dir.File("a.docx");
  // Three parts: one declared windows-1252, one empty, and one binary with an embedded NUL, built
  // with an explicit length so that the NUL survives into the archive.
  ASSERT_TRUE(WriteDocx(path, DocxWith({{"docProps/core.xml",
                                         "<?xml version=\"1.0\" encoding=\"windows-1252\"?>"
                                         "<t>\xE9</t>"},
                                        {"word/comments.xml", ""},
                                        {"word/media/x.bin", std::string("a\0b", 3)}})));

  std::string bytes;
  ASSERT_TRUE(ReadPackageEntry(path, "word/media/x.bin", &bytes));
  // The comparison uses a length-3 string, so it fails if the read stopped at the NUL.
  EXPECT_EQ(bytes, std::string("a\0b", 3));

  std::string text;
  ASSERT_TRUE(ReadPackagePartText(path, kCorePropertiesEntry, &text));
  EXPECT_EQ(text, kDecl + "<t>\xC3\xA9</t>");

  // An empty part is a successful read of zero bytes, unlike a missing part; after normalisation
  // it becomes the declaration alone.
  ASSERT_TRUE(ReadPackageEntry(path, kCommentsEntry, &bytes));
  EXPECT_EQ(bytes, "");
  ASSERT_TRUE(ReadPackagePartText(path, kCommentsEntry, &text));
  EXPECT_EQ(text, kDecl);

  // A missing entry leaves the outputs as they were.
  bytes = "before";
  text = "before";
  EXPECT_FALSE(ReadPackageEntry(path, "docProps/app.xml", &bytes));
  EXPECT_FALSE(ReadPackagePartText(path, "docProps/app.xml", &text));
  // A null entry name fails in the same way as a missing one, and both outputs are checked
  // untouched afterwards.
  EXPECT_FALSE(ReadPackageEntry(path, nullptr, &bytes));
  EXPECT_EQ(bytes, "before");
  EXPECT_EQ(text, "before");
}

TEST(PackageReader, LooksUpNamesIgnoringAsciiCase) {
  TempDir dir;
  std::string path = dir.File("a.docx");
  // The stored name is lower case throughout; lookups with other casing must still find it, and
  // PackageEntryName must report the name as stored, not as it was asked for.
  ASSERT_TRUE(WriteDocx(path, DocxWith({{"docprops/core.xml", "<core/>"}})));
  std::string bytes;
  EXPECT_TRUE(ReadPackageEntry(path, "docProps/core.xml", &bytes));
  EXPECT_EQ(bytes, "<core/>");
  EXPECT_TRUE(ReadPackageEntry(path, "WORD/DOCUMENT.XML", &bytes));
  EXPECT_NE(bytes.find("<w:document"), std::string::npos);
  // A prefix of a real name must not match, so lookup compares whole names.
  EXPECT_FALSE(ReadPackageEntry(path, "word/document.xm", &bytes));

  PackageArchive archive;
  ASSERT_TRUE(OpenPackage(path, &archive));
  int64_t index = LocatePackageEntry(archive, "DOCPROPS/Core.XML");
  ASSERT_GE(index, 0);
  std::string name;
  ASSERT_TRUE(PackageEntryName(archive, static_cast<uint64_t>(index), &name));
  EXPECT_EQ(name, "docprops/core.xml");
}

// Collects root element names from ForEachWordXmlPart in the order they are visited; a null root
// is recorded as "(null)", so a part handed over without a root shows up in the list. `stop` is
// passed through as the walk's cancellation check.
std::vector<std::string> WalkRoots(const std::string& path, const std::function<bool()>& stop = nullptr) {
  std::vector<std::string> roots;
  ForEachWordXmlPart(
      path, [&](tinyxml2::XMLElement* root) { roots.push_back(root ? root->Name() : "(null)"); }, stop);
  return roots;
}

TEST(PackageReader, WalksWordXmlPartsCaseSensitively) {
  TempDir dir;
  std::string path = dir.File("a.docx");
  ASSERT_TRUE(WriteDocx(path, {{"[Content_Types].xml", "<Types/>"},
                               {"word/document.xml", "<doc/>"},
                               {"Word/styles.xml", "<upper/>"},
                               {"word/_rels/document.xml.rels", "<rels/>"},
                               {"word/media/image1.png", "<png/>"},
                               {"word/broken.xml", "<open>"},
                               {"word/empty.xml", ""},
                               {"word/nul.xml", std::string("<cut/>\0<rest>", 13)},
                               {"customXml/item1.xml", "<custom/>"},
                               {"word/footer1.xml", "<footer/>"}}));
  // Only stored names that begin with lower-case "word/" and contain ".xml" qualify, so
  // Word/styles.xml, the png and customXml are left out while the .rels part is kept; broken.xml
  // and empty.xml yield no root, and nul.xml yields the element before its NUL.
  EXPECT_EQ(WalkRoots(path), (std::vector<std::string>{"doc", "rels", "cut", "footer"}));

  std::vector<std::string> names;
  PackageArchive archive;
  ASSERT_TRUE(OpenPackage(path, &archive));
  // The text walk hands over the unparsable part too but not the empty one; printing through
  // c_str() cuts nul.xml at its NUL, so the check sees only what comes before it.
  ForEachWordXmlPartText(archive, [&](const std::string& name, std::string& text) {
    names.push_back(name + "=" + std::string(text.c_str()));
  });
  EXPECT_EQ(names,
            (std::vector<std::string>{"word/document.xml=<doc/>", "word/_rels/document.xml.rels=<rels/>",
                                      "word/broken.xml=<open>", "word/nul.xml=<cut/>", "word/footer1.xml=<footer/>"}));
}

TEST(PackageReader, WalkTestsStopBeforeEachEntry) {
  TempDir dir;
  std::string path = dir.File("a.docx");
  ASSERT_TRUE(WriteDocx(path, {{"word/a.xml", "<a/>"}, {"word/b.xml", "<b/>"}, {"word/c.xml", "<c/>"}}));
  // A stop that answers true at once means nothing is read.
  EXPECT_TRUE(WalkRoots(path, [] { return true; }).empty());
  int asked = 0;
  // The stop check answers false on its first two calls, so a and b are read, and true on the
  // third, so c is never read and the count ends at 3.
  std::vector<std::string> roots = WalkRoots(path, [&] { return ++asked > 2; });
  EXPECT_EQ(roots, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(asked, 3);
}

TEST(PackageReader, RejectsFilesThatAreNoArchive) {
  TempDir dir;
  std::string archiveEnd = HandmadeZip({});
  // HandmadeZip with no entries is a bare 22-byte end record; the files below are one byte short
  // of it, plain text, or exactly that long without being a record.
  ASSERT_EQ(archiveEnd.size(), 22u);
  const std::vector<std::pair<std::string, std::string>> files = {
      {"empty.docx", ""},
      {"short.docx", archiveEnd.substr(0, 21)},
      {"text.docx", "This is a plain text file that merely carries a .docx name.\n"},
      {"junk22.docx", std::string(22, 'x')},
  };
  for (const auto& [name, content] : files) {
    std::string path = dir.File(name);
    ASSERT_TRUE(WriteFileBytes(path, content));
    PackageArchive archive;
    EXPECT_FALSE(OpenPackage(path, &archive)) << name;
    // A failed open must leave the archive closed, so IsOpen cannot be mistaken for success.
    EXPECT_FALSE(archive.IsOpen()) << name;
    std::string bytes = "before";
    // Both path-based readers open the file on their own, so each must fail on it and leave
    // `bytes` as it was.
    EXPECT_FALSE(ReadPackageEntry(path, kDocumentEntry, &bytes)) << name;
    EXPECT_FALSE(ReadPackagePartText(path, kDocumentEntry, &bytes)) << name;
    EXPECT_EQ(bytes, "before") << name;
    EXPECT_TRUE(WalkRoots(path).empty()) << name;
  }
  PackageArchive archive;
  EXPECT_FALSE(OpenPackage(dir.File("missing.docx"), &archive));
  // A folder path fails as a missing file does.
  EXPECT_FALSE(OpenPackage(dir.path(), &archive));

  // The smallest archive, the end record alone, opens and holds nothing.
  std::string path = dir.File("emptyzip.docx");
  ASSERT_TRUE(WriteFileBytes(path, archiveEnd));
  ASSERT_TRUE(OpenPackage(path, &archive));
  EXPECT_EQ(PackageEntryCount(archive), 0u);
}

TEST(PackageReader, TreatsDamagedEntriesAsUnreadable) {
  // Each entry is damaged in one way the reader must refuse: declared size past kMaxEntrySize,
  // more data than declared, a wrong CRC, the encryption flag bit set, and a compression method
  // the reader does not support.
  HandmadeEntry oversized{"word/settings.xml", "<small/>"};
  // kMaxEntrySize plus one still fits in 32 bits, so the cast keeps the value.
  oversized.declaredSize = static_cast<uint32_t>(kMaxEntrySize + 1);
  HandmadeEntry longerThanDeclared{"word/comments.xml", "<comments/>"};
  longerThanDeclared.declaredSize = 5;
  HandmadeEntry badCrc{"docProps/core.xml", "<core/>"};
  badCrc.crc = 12345;
  HandmadeEntry encrypted{"docProps/app.xml", "<app/>"};
  encrypted.flags = 1;
  HandmadeEntry unknownMethod{"docProps/custom.xml", "<custom/>"};
  unknownMethod.method = 97;

  TempDir dir;
  std::string path = dir.File("damaged.docx");
  ASSERT_TRUE(WriteFileBytes(
      path,
      HandmadeZip({{"word/document.xml", "<doc/>"}, oversized, longerThanDeclared, badCrc, encrypted, unknownMethod})));
  std::string bytes;
  // The sound entry still reads, so damaged neighbours do not spoil the archive.
  ASSERT_TRUE(ReadPackageEntry(path, kDocumentEntry, &bytes));
  EXPECT_EQ(bytes, "<doc/>");
  for (const char* name :
       {kSettingsEntry, kCommentsEntry, kCorePropertiesEntry, kAppPropertiesEntry, "docProps/custom.xml"}) {
    bytes = "before";
    EXPECT_FALSE(ReadPackageEntry(path, name, &bytes)) << name;
    EXPECT_FALSE(ReadPackagePartText(path, name, &bytes)) << name;
    EXPECT_EQ(bytes, "before") << name;
  }
  // The walk skips the parts it cannot read and goes on.
  EXPECT_EQ(WalkRoots(path), (std::vector<std::string>{"doc"}));
}

TEST(PackageReader, SizeLimitHoldsAtItsBoundary) {
  TempDir dir;
  std::string path = dir.File("a.docx");
  std::string content(100, 'x');
  ASSERT_TRUE(WriteDocx(path, DocxWith({{"word/big.xml", content}})));
  PackageArchive archive;
  ASSERT_TRUE(OpenPackage(path, &archive));
  int64_t index = LocatePackageEntry(archive, "word/big.xml");
  ASSERT_GE(index, 0);
  std::string bytes = "before";
  // The limit is inclusive: 100 bytes fail under a limit of 99 and pass under 100, and the failure
  // leaves the output untouched.
  EXPECT_FALSE(ExtractPackageEntryWithin(archive, static_cast<uint64_t>(index), 99, &bytes));
  EXPECT_EQ(bytes, "before");
  EXPECT_TRUE(ExtractPackageEntryWithin(archive, static_cast<uint64_t>(index), 100, &bytes));
  EXPECT_EQ(bytes, content);
}

TEST(PackageReader, UsesStoredNamesNotUnicodePathFields) {
  // The extra field claims the main document's name for another entry; the
  // stored name is the one that counts.
  HandmadeEntry impostor{"word/other.xml", "<impostor/>"};
  // The Unicode path extra field names word/document.xml for an entry stored as word/other.xml;
  // lookup by the stored name must still reach the real document, and entry 0 must report its
  // stored name.
  impostor.centralExtra = UnicodePathField("word/other.xml", "word/document.xml");
  TempDir dir;
  std::string path = dir.File("a.docx");
  ASSERT_TRUE(WriteFileBytes(path, HandmadeZip({impostor, {"word/document.xml", "<doc/>"}})));

  PackageArchive archive;
  ASSERT_TRUE(OpenPackage(path, &archive));
  ASSERT_EQ(PackageEntryCount(archive), 2u);
  std::string name;
  ASSERT_TRUE(PackageEntryName(archive, 0, &name));
  EXPECT_EQ(name, "word/other.xml");
  std::string bytes;
  ASSERT_TRUE(ReadArchiveEntry(archive, kDocumentEntry, &bytes));
  EXPECT_EQ(bytes, "<doc/>");
  ASSERT_TRUE(ReadArchiveEntry(archive, "word/other.xml", &bytes));
  EXPECT_EQ(bytes, "<impostor/>");
}

TEST(PackageReader, FindsTheDirectoryBehindACommentThatMimicsAnEndRecord) {
  TempDir dir;
  std::string path = dir.File("a.docx");
  std::string fakeEnd = HandmadeZip({});
  // The archive comment ends with a well-formed empty end record, which a backward search for the
  // record would meet first; the open must still reach the real directory and its single entry.
  ASSERT_TRUE(WriteFileBytes(path, HandmadeZip({{"word/document.xml", "<doc/>"}}, "note " + fakeEnd)));
  PackageArchive archive;
  ASSERT_TRUE(OpenPackage(path, &archive));
  std::string bytes;
  EXPECT_TRUE(ReadArchiveEntry(archive, kDocumentEntry, &bytes));
  EXPECT_EQ(bytes, "<doc/>");
}

TEST(PackageReader, ReadsTheCorpus) {
  const std::string corpus = CorpusDir();
  if (!CorpusFolderExists(corpus)) GTEST_SKIP() << "corpus folder absent: " << corpus;
  const std::vector<std::string> paths = CorpusFiles(corpus);
  if (paths.empty()) GTEST_SKIP() << "no .docx files in " << corpus;
  // Every third file keeps the test quick under emulation and sanitizers.
  for (size_t k = 0; k < paths.size(); k += 3) {
    const std::string& path = paths[k];
    PackageArchive archive;
    ASSERT_TRUE(OpenPackage(path, &archive)) << path;
    // Real files carry no Unicode name fields, so libzip's names agree with ours.
    std::vector<std::string> names;
    for (uint64_t i = 0; i < PackageEntryCount(archive); ++i) {
      std::string name;
      std::string bytes;
      EXPECT_TRUE(PackageEntryName(archive, i, &name));
      EXPECT_TRUE(ExtractPackageEntry(archive, i, &bytes)) << path << " " << name;
      names.push_back(name);
    }
    // Order matters as well as content: the reader's entries must match the listing one by one.
    EXPECT_EQ(names, ListEntries(path)) << path;
    std::string text;
    // [Content_Types].xml must come back normalised, so its text always starts with a declaration.
    EXPECT_TRUE(ReadArchivePartText(archive, kContentTypesEntry, &text)) << path;
    EXPECT_EQ(text.compare(0, 5, "<?xml"), 0) << path;
    EXPECT_FALSE(WalkRoots(path).empty()) << path;
  }
}

}  // namespace
