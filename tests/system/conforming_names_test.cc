// Documents that name their elements as the format allows but Word does not
// write: other prefixes, default and strict namespaces, UTF-16 parts, text
// split by comments and CDATA, and moves. Each is read as Word reads it and
// changed in place through the host's exports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/document_cache.h"
#include "analysis/field_evaluation.h"
#include "contract/field_index.h"
#include "contract/host_interface.h"
#include "editing/author_renaming.h"
#include "package/package_reader.h"
#include "plugin/stop_flag.h"
#include "support/corpus.h"
#include "support/document_edits.h"
#include "support/docx_fixture.h"
#include "support/field_value_text.h"
#include "support/host_fields.h"
#include "support/package_entry_bytes.h"

namespace conforming_names_test {

// Every part in these cases starts with this declaration, and each expected edited part starts
// with it too, so a set must leave the declaration exactly as it was.
const std::string kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
// Core-properties namespace. The cases bind it as cp:, as ns0: or as the default namespace, so the
// element is identified by this URI and never by its prefix.
const std::string kCp = "http://schemas.openxmlformats.org/package/2006/metadata/core-properties";
// Dublin Core namespace, which holds creator and title. A prefix counts only while it is bound to
// this URI.
const std::string kDc = "http://purl.org/dc/elements/1.1/";
// Transitional extended-properties namespace. The strict one is written out in full in the strict
// case below.
const std::string kEp = "http://schemas.openxmlformats.org/officeDocument/2006/extended-properties";
// Main wordprocessing namespace, bound below under wx: and x: instead of w:.
const std::string kWordUri = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// The UTF-16 form of an ASCII text, with its byte order mark.
std::string Utf16(const std::string& ascii, bool littleEndian) {
  // The byte order mark comes first: FF FE marks little endian and FE FF marks big endian.
  std::string bytes = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
  // Each character becomes one two-byte unit with a zero high byte, so "Ab" in little endian gives
  // FF FE 41 00 62 00, six bytes in all.
  for (char c : ascii) {
    if (littleEndian) {
      bytes += c;
      bytes += '\0';
    } else {
      bytes += '\0';
      bytes += c;
    }
  }
  return bytes;
}

std::string Field(const std::string& path, int field) {
  // Both clears come before each read. The value then comes from the file as it now is on disk,
  // and no earlier stop request can turn it into no value.
  ClearDocumentCache();
  ClearStopRequest();
  // Show renders the result as a kind and a value, such as "text:Ann" or "empty", which is the
  // form every expectation here uses.
  return Show(EvaluateField(path, field, StopRequested));
}

// One property part placed alone in a package, the field read from it, and the exact bytes the
// part must have after an edit.
struct PartCase {
  // Printed with every failure so the failing case can be told apart.
  const char* label;
  // Package path of the part. It is also the entry left out of the unchanged-bytes check.
  const char* entry;
  // The whole part, declaration included.
  std::string before;
  int field;
  std::string shown;  // as Show() gives it
  std::string after;  // the part once the field is set to "New"; "" when the field is not edited
};

std::vector<PartCase> PropertyCases() {
  // Dublin Core under dc1:, a prefix other than the usual dc:.
  const std::string dc1Core = "<cp:coreProperties xmlns:cp=\"" + kCp + "\" xmlns:dc1=\"" + kDc +
                              "\"><dc1:creator>Jane Q. Doe</dc1:creator></cp:coreProperties>";
  // x: is declared on the creator element itself, while the later dc:creator uses a prefix bound
  // nowhere and so is no Dublin Core element. The read gives the x: value, and the set rewrites
  // only that element.
  const std::string xCore = "<cp:coreProperties xmlns:cp=\"" + kCp + "\"><x:creator xmlns:x=\"" + kDc +
                            "\">Ann</x:creator><dc:creator>not bound</dc:creator></cp:coreProperties>";
  // No prefixes at all: both namespaces are default namespaces, and the inner one overrides the
  // outer one on creator.
  const std::string defaultCore =
      "<coreProperties xmlns=\"" + kCp + "\"><creator xmlns=\"" + kDc + "\">Ann</creator></coreProperties>";
  const std::string apApp = "<ap:Properties xmlns:ap=\"" + kEp + "\"><ap:Company>Acme</ap:Company></ap:Properties>";
  // The strict extended-properties namespace, used as the default namespace.
  const std::string strictApp =
      "<Properties xmlns=\"http://purl.oclc.org/ooxml/officeDocument/extendedProperties\"><Company>S</Company>"
      "</Properties>";
  // dc: is bound to another URI, and d: is bound to Dublin Core but never used. No creator exists,
  // so the read gives "empty", and a set must add a new element under d: after the foreign
  // dc:creator.
  const std::string rebound = "<cp:coreProperties xmlns:cp=\"" + kCp + "\" xmlns:dc=\"urn:other\" xmlns:d=\"" + kDc +
                              "\"><dc:creator>Other</dc:creator></cp:coreProperties>";
  // Creator text is split by a comment, and title text by CDATA and a processing instruction. The
  // pieces join to "Ann" + " Lee" = "Ann Lee" and "A" + "&B" + "C" = "A&BC": the CDATA is kept
  // literally and the instruction adds nothing.
  const std::string split = "<cp:coreProperties xmlns:cp=\"" + kCp + "\" xmlns:dc=\"" + kDc +
                            "\"><dc:creator>Ann<!-- x --> Lee</dc:creator><dc:title>A<![CDATA[&B]]><?pi x?>C"
                            "</dc:title></cp:coreProperties>";
  // Both namespaces under generated prefixes, ns0: and ns1:.
  const std::string ns0 = "<ns0:coreProperties xmlns:ns0=\"" + kCp + "\" xmlns:ns1=\"" + kDc +
                          "\"><ns1:creator>N</ns1:creator></ns0:coreProperties>";
  // In the split-text case the set replaces the creator's whole content, comment included, and the
  // title keeps its CDATA and instruction. The last case has no after text and is only read.
  return {
      {"dc1: prefix", "docProps/core.xml", kDecl + dc1Core, FIELD_AUTHOR, "text:Jane Q. Doe",
       kDecl + "<cp:coreProperties xmlns:cp=\"" + kCp + "\" xmlns:dc1=\"" + kDc +
           "\"><dc1:creator>New</dc1:creator></cp:coreProperties>"},
      {"x: declared on the element comes before an undeclared dc:", "docProps/core.xml", kDecl + xCore, FIELD_AUTHOR,
       "text:Ann",
       kDecl + "<cp:coreProperties xmlns:cp=\"" + kCp + "\"><x:creator xmlns:x=\"" + kDc +
           "\">New</x:creator><dc:creator>not bound</dc:creator></cp:coreProperties>"},
      {"default namespaces", "docProps/core.xml", kDecl + defaultCore, FIELD_AUTHOR, "text:Ann",
       kDecl + "<coreProperties xmlns=\"" + kCp + "\"><creator xmlns=\"" + kDc + "\">New</creator></coreProperties>"},
      {"ns0:/ns1: prefixes", "docProps/core.xml", kDecl + ns0, FIELD_AUTHOR, "text:N",
       kDecl + "<ns0:coreProperties xmlns:ns0=\"" + kCp + "\" xmlns:ns1=\"" + kDc +
           "\"><ns1:creator>New</ns1:creator></ns0:coreProperties>"},
      {"dc: bound elsewhere, d: to Dublin Core: a new element under d:", "docProps/core.xml", kDecl + rebound,
       FIELD_AUTHOR, "empty",
       kDecl + "<cp:coreProperties xmlns:cp=\"" + kCp + "\" xmlns:dc=\"urn:other\" xmlns:d=\"" + kDc +
           "\"><dc:creator>Other</dc:creator><d:creator>New</d:creator></cp:coreProperties>"},
      {"ap: prefixed extended properties", "docProps/app.xml", kDecl + apApp, FIELD_COMPANY, "text:Acme",
       kDecl + "<ap:Properties xmlns:ap=\"" + kEp + "\"><ap:Company>New</ap:Company></ap:Properties>"},
      {"strict extended properties", "docProps/app.xml", kDecl + strictApp, FIELD_COMPANY, "text:S",
       kDecl +
           "<Properties xmlns=\"http://purl.oclc.org/ooxml/officeDocument/extendedProperties\"><Company>New</Company>"
           "</Properties>"},
      {"text split by a comment: the whole content replaced", "docProps/core.xml", kDecl + split, FIELD_AUTHOR,
       "text:Ann Lee",
       kDecl + "<cp:coreProperties xmlns:cp=\"" + kCp + "\" xmlns:dc=\"" + kDc +
           "\"><dc:creator>New</dc:creator><dc:title>A<![CDATA[&B]]><?pi x?>C</dc:title></cp:coreProperties>"},
      {"text split by CDATA and a processing instruction", "docProps/core.xml", kDecl + split, FIELD_TITLE, "text:A&BC",
       ""},
  };
}

class ConformingNamesTest : public ::testing::Test {
 protected:
  // The document cache outlives a test, so it is emptied after each one.
  void TearDown() override { ClearDocumentCache(); }
  TempDir dir;
};

TEST_F(ConformingNamesTest, ReadsAndSetsPropertiesWhateverTheirPrefix) {
  // Each case gets its own file name.
  int n = 0;
  for (const PartCase& c : PropertyCases()) {
    const std::string path = dir.File("p" + std::to_string(n++) + ".docx");
    // The case's part is put into a package built by DocxWith and written to disk.
    ASSERT_TRUE(WriteDocx(path, DocxWith({{c.entry, c.before}}))) << c.label;
    EXPECT_EQ(Field(path, c.field), c.shown) << c.label;
    // Cases with no expected after text are only read.
    if (c.after.empty()) continue;
    // The bytes of every entry are taken before the set. The edited entry's slot holds "" so that
    // indexes still line up with names.
    const std::vector<std::string> names = ListEntries(path);
    std::vector<std::string> others;
    for (const std::string& name : names) {
      std::string bytes;
      ASSERT_TRUE(ReadPackageEntry(path, name.c_str(), &bytes));
      others.push_back(name == c.entry ? "" : bytes);
    }
    // Set through the same path the host uses, which returns a host status code.
    ASSERT_EQ(SetTextFieldAsHost(path, c.field, "New"), ft_setsuccess) << c.label;
    std::string part;
    ASSERT_TRUE(ReadPackageEntry(path, c.entry, &part));
    EXPECT_EQ(part, c.after) << c.label;  // changed in place, no second element
    // Read back with a fresh cache, so the new value comes from the rewritten file.
    EXPECT_EQ(Field(path, c.field), "text:New") << c.label;
    // Same names in the same order: the set neither adds, drops nor reorders entries.
    ASSERT_EQ(ListEntries(path), names) << c.label;
    // Every other entry must be byte-identical to the copy taken before the set.
    for (size_t i = 0; i < names.size(); ++i) {
      if (names[i] == c.entry) continue;
      std::string bytes;
      ASSERT_TRUE(ReadPackageEntry(path, names[i].c_str(), &bytes));
      EXPECT_EQ(bytes, others[i]) << c.label << ": " << names[i];
    }
  }
}

TEST_F(ConformingNamesTest, ReadsUtf16PartsAndWritesThemBackAsUtf8) {
  // The core part puts CRLF after its declaration and names UTF-16 as its encoding.
  const std::string core =
      "<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"yes\"?>\r\n<cp:coreProperties "
      "xmlns:cp=\"" +
      kCp + "\" xmlns:dc=\"" + kDc +
      "\"><dc:creator>Ann</dc:creator><cp:lastModifiedBy>Bob</cp:lastModifiedBy>"
      "</cp:coreProperties>";
  // The app part uses a single-quoted declaration with no standalone attribute.
  const std::string app = "<?xml version='1.0' encoding='UTF-16'?><Properties xmlns=\"" + kEp +
                          "\"><Company>Acme</Company><Manager>Max</Manager></Properties>";
  // Both byte orders, each in its own file.
  for (const bool little : {true, false}) {
    const std::string label = little ? "little endian" : "big endian";
    const std::string path = dir.File(label + ".docx");
    // Both property parts are stored as UTF-16 with a byte order mark.
    ASSERT_TRUE(WriteDocx(
        path, DocxWith({{"docProps/core.xml", Utf16(core, little)}, {"docProps/app.xml", Utf16(app, little)}})));
    EXPECT_EQ(Field(path, FIELD_AUTHOR), "text:Ann") << label;
    EXPECT_EQ(Field(path, FIELD_LAST_SAVED_BY), "text:Bob") << label;
    EXPECT_EQ(Field(path, FIELD_COMPANY), "text:Acme") << label;
    EXPECT_EQ(Field(path, FIELD_MANAGER), "text:Max") << label;

    // Only author and company are set. Last-saved-by and manager are read again afterwards to show
    // they survive the rewrite.
    ASSERT_EQ(SetTextFieldAsHost(path, FIELD_AUTHOR, "New"), ft_setsuccess) << label;
    ASSERT_EQ(SetTextFieldAsHost(path, FIELD_COMPANY, "Co"), ft_setsuccess) << label;
    std::string part;
    ASSERT_TRUE(ReadPackageEntry(path, "docProps/core.xml", &part));
    // The expected part is the source text with only the encoding name changed and the creator's
    // text replaced. The written part therefore has no byte order mark and keeps the CRLF and the
    // quoting; 6 is the length of "UTF-16" and 5 that of ">Ann<".
    std::string expected = core;
    expected.replace(expected.find("UTF-16"), 6, "UTF-8");
    expected.replace(expected.find(">Ann<"), 5, ">New<");
    EXPECT_EQ(part, expected) << label;
    ASSERT_TRUE(ReadPackageEntry(path, "docProps/app.xml", &part));
    expected = app;
    expected.replace(expected.find("UTF-16"), 6, "UTF-8");
    // 6 is the length of ">Acme<", which is replaced by the shorter ">Co<".
    expected.replace(expected.find(">Acme<"), 6, ">Co<");
    EXPECT_EQ(part, expected) << label;
    EXPECT_EQ(Field(path, FIELD_AUTHOR), "text:New") << label;
    EXPECT_EQ(Field(path, FIELD_LAST_SAVED_BY), "text:Bob") << label;
    EXPECT_EQ(Field(path, FIELD_MANAGER), "text:Max") << label;
  }
}

TEST_F(ConformingNamesTest, CountsCommentsAndRevisionsUnderAnyPrefix) {
  // A comment element in the main namespace under the wx: prefix. Four copies give the expected
  // count of 4.
  const std::string comment = "<wx:comment wx:id=\"0\" wx:author=\"C\"><wx:p/></wx:comment>";
  const std::string comments =
      kDecl + "<wx:comments xmlns:wx=\"" + kWordUri + "\">" + comment + comment + comment + comment + "</wx:comments>";
  // w: rebound inside the part: the inner paragraph's w:ins is no revision.
  const std::string document =
      kDecl + "<x:document xmlns:x=\"" + kWordUri +
      "\"><x:body><x:p><x:ins x:author=\"Ann\"><x:r><x:t>a</x:t></x:r></x:ins></x:p>"
      "<x:p xmlns:x=\"urn:other\"><x:ins x:author=\"Nobody\"/></x:p>"
      "<p xmlns=\"http://purl.oclc.org/ooxml/wordprocessingml/main\"><del author=\"no namespace\"/>"
      "<pPr><pPrChange xmlns:s=\"http://purl.oclc.org/ooxml/wordprocessingml/main\" s:author=\"Strict\"><s:ind/>"
      "</pPrChange></pPr></p>"
      "<x:p><x:r><x:rPr><x:vanish/></x:rPr><x:t>h</x:t></x:r></x:p></x:body></x:document>";
  const std::string path = dir.File("comments.docx");
  ASSERT_TRUE(WriteDocx(path, DocxWith({{"word/comments.xml", comments}, {"word/document.xml", document}})));
  EXPECT_EQ(Field(path, FIELD_NUMBER_OF_COMMENTS), "int:4");
  // Only the x:ins and the strict pPrChange carry an author attribute in the namespace, so the
  // list holds those two names, sorted. The del's author attribute has no namespace and is not
  // listed, though the del itself still counts.
  EXPECT_EQ(Field(path, FIELD_TRACKED_CHANGES_AUTHORS), "text:Ann, Strict");
  EXPECT_EQ(Field(path, FIELD_TOTAL_INSERTIONS), "int:1");
  EXPECT_EQ(Field(path, FIELD_TOTAL_DELETIONS), "int:1");
  EXPECT_EQ(Field(path, FIELD_TOTAL_FORMATTING_CHANGES), "int:1");
  // 3 = one insertion + one deletion + one formatting change. The x:ins inside the rebound
  // paragraph adds nothing.
  EXPECT_EQ(Field(path, FIELD_TOTAL_REVISIONS), "int:3");
  // The run with x:vanish makes hidden text true.
  EXPECT_EQ(Field(path, FIELD_HIDDEN_TEXT), "bool:1");
}

TEST_F(ConformingNamesTest, ListsAndRenamesTheAuthorsOfMoves) {
  const std::string body =
      "<w:moveFromRangeStart w:id=\"1\" w:author=\"Range From\" w:name=\"m\"/>"
      "<w:p><w:moveFrom w:id=\"2\" w:author=\"Jesse\"><w:r><w:t>x</w:t></w:r></w:moveFrom></w:p>"
      "<w:moveFromRangeEnd w:id=\"1\"/>"
      "<w:moveToRangeStart w:id=\"3\" w:author=\"Range To\" w:name=\"m\"/>"
      "<w:p><w:moveTo w:id=\"4\" w:author=\"Mover\"><w:r><w:t>x</w:t></w:r></w:moveTo></w:p>"
      "<w:moveToRangeEnd w:id=\"3\"/>";
  const std::string path = dir.File("moves.docx");
  ASSERT_TRUE(WriteDocx(path, DocxWith({{"word/document.xml", DocumentXml(body)}})));
  // Authors come from the moveFrom and moveTo elements and from both range starts, sorted.
  EXPECT_EQ(Field(path, FIELD_TRACKED_CHANGES_AUTHORS), "text:Jesse, Mover, Range From, Range To");
  // The from and to halves, with their ranges, make one move, and that move is the only revision.
  EXPECT_EQ(Field(path, FIELD_TOTAL_MOVES), "int:1");
  EXPECT_EQ(Field(path, FIELD_TOTAL_REVISIONS), "int:1");

  AuthorRenaming renaming;
  // Only the listed names are renamed. The range authors are not in the pairs and stay as they
  // were.
  renaming.pairs = {{"Jesse", "J"}, {"Mover", "M"}};
  ASSERT_TRUE(RenameRevisionAuthors(path, renaming));
  EXPECT_EQ(Field(path, FIELD_TRACKED_CHANGES_AUTHORS), "text:J, M, Range From, Range To");
}

// The corpus document whose every element is under ns0:, given a hidden
// run and a tracked insertion as Word would add them, under the same prefix.
TEST_F(ConformingNamesTest, ReadsAndRenamesInTheNs0Document) {
  // Skipped, not failed, when the corpus folder is absent.
  const std::string corpus = CorpusDir();
  if (!CorpusFolderExists(corpus)) GTEST_SKIP() << "no corpus folder";
  const std::string original = corpus + "/pandoc/ns0-reference.docx";
  std::string document;
  ASSERT_TRUE(ReadPackageEntry(original, "word/document.xml", &document));
  // The run is found by its exact text, and the assertion stops the test if the corpus file no
  // longer holds it.
  const std::string run = "<ns0:r><ns0:t>ref</ns0:t></ns0:r>";
  const size_t at = document.find(run);
  ASSERT_NE(at, std::string::npos);
  // The run is wrapped in an insertion and given a hidden property, all under ns0:.
  document.replace(at, run.size(),
                   "<ns0:ins ns0:id=\"1\" ns0:author=\"Pandoc\"><ns0:r><ns0:rPr><ns0:vanish/></ns0:rPr>"
                   "<ns0:t>ref</ns0:t></ns0:r></ns0:ins>");
  FixtureEntries entries;
  for (const std::string& name : ListEntries(original)) {
    // Directory entries, whose names end in '/', are not copied.
    if (name.back() == '/') continue;
    std::string bytes;
    ASSERT_TRUE(ReadPackageEntry(original, name.c_str(), &bytes));
    // Every other entry is copied as it is; only the document part is swapped for the changed
    // text.
    entries.push_back({name, name == "word/document.xml" ? document : bytes});
  }
  const std::string path = dir.File("ns0.docx");
  ASSERT_TRUE(WriteDocx(path, entries));
  EXPECT_EQ(Field(path, FIELD_TRACKED_CHANGES_AUTHORS), "text:Pandoc");
  EXPECT_EQ(Field(path, FIELD_TOTAL_INSERTIONS), "int:1");
  EXPECT_EQ(Field(path, FIELD_CONTAINS_TRACKED_CHANGES), "bool:1");
  AuthorRenaming renaming;
  renaming.pairs = {{"Pandoc", "Ann"}};
  ASSERT_TRUE(RenameRevisionAuthors(path, renaming));
  EXPECT_EQ(Field(path, FIELD_TRACKED_CHANGES_AUTHORS), "text:Ann");
  std::string renamed;
  ASSERT_TRUE(ReadPackageEntry(path, "word/document.xml", &renamed));
  // The expected part is the changed document with only the quoted author value swapped. 8 is the
  // old name's six letters plus its two quotes, so the rename must touch no other byte.
  document.replace(document.find("\"Pandoc\""), 8, "\"Ann\"");
  EXPECT_EQ(renamed, document);
}

}  // namespace conforming_names_test
