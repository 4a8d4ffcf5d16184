#include "editing/author_renaming.h"

#include <gtest/gtest.h>

#include "package/package_reader.h"
#include "support/document_edits.h"
#include "support/docx_fixture.h"
#include "support/package_entry_bytes.h"

namespace {
namespace author_renaming_test {

using Pairs = std::vector<std::pair<std::string, std::string>>;

AuthorRenaming Renaming(Pairs pairs, std::string all) {
  AuthorRenaming renaming;
  renaming.pairs = std::move(pairs);
  renaming.allAuthorsName = std::move(all);
  return renaming;
}

const std::string kQuotedWordUri = "\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";

TEST(AuthorRenamingTest, ReplacesOnlyAttributeValuesInStartTags) {
  const AuthorRenaming aliceToBob = Renaming({{"Alice", "Bob"}}, "");
  struct Case {
    const char* label;
    std::string before;
    AuthorRenaming renaming;
    std::string after;
  } cases[] = {
      {"pair", "<w:ins w:id=\"1\" w:author=\"Alice\" w:date=\"d\"/><w:del w:author=\"Eve\"/>", aliceToBob,
       "<w:ins w:id=\"1\" w:author=\"Bob\" w:date=\"d\"/><w:del w:author=\"Eve\"/>"},
      {"first pair wins, others get the all-authors name", "<a w:author=\"A\"/><a w:author=\"B\"/><a w:author=\"C\"/>",
       Renaming({{"A", "X"}, {"A", "Y"}}, "Z"), "<a w:author=\"X\"/><a w:author=\"Z\"/><a w:author=\"Z\"/>"},
      {"single quotes stay single, own quote escaped", "<a w:author='Alice'/>",
       Renaming({{"Alice", "O'Neil \"Bo\" & <Co>"}}, ""), "<a w:author='O&apos;Neil \"Bo\" &amp; &lt;Co&gt;'/>"},
      {"double quotes escaped in double-quoted values", "<a w:author=\"Alice\"/>", Renaming({{"Alice", "a\"b'c"}}, ""),
       "<a w:author=\"a&quot;b'c\"/>"},
      {"references decoded before comparing", "<a w:author=\"R&amp;D &#65;\"/>", Renaming({{"R&D A", "Lab"}}, ""),
       "<a w:author=\"Lab\"/>"},
      {"blanks around =, over several lines", "<a\n\tw:author \r\n= \"Alice\"\n/>", aliceToBob,
       "<a\n\tw:author \r\n= \"Bob\"\n/>"},
      {"value already right: unchanged", "<a w:author=\"Bob\"/>", Renaming({{"Alice", "Bob"}}, "Bob"),
       "<a w:author=\"Bob\"/>"},
      {"comparison is exact", "<a w:author=\"alice\"/><a w:author=\" Alice\"/>", aliceToBob,
       "<a w:author=\"alice\"/><a w:author=\" Alice\"/>"},
      {"longer attribute name not taken", "<a w:authorX=\"Alice\" xw:author=\"Alice\"/>", aliceToBob,
       "<a w:authorX=\"Alice\" xw:author=\"Alice\"/>"},
      {"glued to the previous attribute, as the reader takes it", "<a b=\"1\"w:author=\"Alice\"/>", aliceToBob,
       "<a b=\"1\"w:author=\"Bob\"/>"},
      {"element of that name is not an attribute", "<w:author w:author=\"Alice\">Alice</w:author>", aliceToBob,
       "<w:author w:author=\"Bob\">Alice</w:author>"},
      {"attribute-like character data stays",
       "<w:t xml:space=\"preserve\"> w:author=\"Alice\" </w:t><w:ins w:author=\"Alice\"/>", aliceToBob,
       "<w:t xml:space=\"preserve\"> w:author=\"Alice\" </w:t><w:ins w:author=\"Bob\"/>"},
      {"inside another attribute's value stays", "<a w:val=' w:author=\"Alice\"' w:author=\"Alice\"/>", aliceToBob,
       "<a w:val=' w:author=\"Alice\"' w:author=\"Bob\"/>"},
      {"comments, CDATA and processing instructions stay",
       "<?pi w:author=\"Alice\"?><!-- <a w:author=\"Alice\"/> --><![CDATA[<a w:author=\"Alice\"/>]]>"
       "<a w:author=\"Alice\"/>",
       aliceToBob,
       "<?pi w:author=\"Alice\"?><!-- <a w:author=\"Alice\"/> --><![CDATA[<a w:author=\"Alice\"/>]]>"
       "<a w:author=\"Bob\"/>"},
      {"end tags are not start tags", "</a w:author=\"Alice\"><a w:author=\"Alice\">", aliceToBob,
       "</a w:author=\"Alice\"><a w:author=\"Bob\">"},
      {"several in one tag, > in a value", "<a x=\">\" w:author=\"Alice\" w:author=\"Alice\"/>", aliceToBob,
       "<a x=\">\" w:author=\"Bob\" w:author=\"Bob\"/>"},
      {"unterminated tag: nothing changes", "<a w:author=\"Alice\"/><b w:author=\"Alice", aliceToBob,
       "<a w:author=\"Alice\"/><b w:author=\"Alice"},
      {"unterminated comment stops the scan", "<!-- <a w:author=\"Alice\"/>", aliceToBob,
       "<!-- <a w:author=\"Alice\"/>"},
      {"another prefix bound to WordprocessingML", "<x:r xmlns:x=" + kQuotedWordUri + "><x:ins x:author=\"Alice\"/></x:r>",
       aliceToBob, "<x:r xmlns:x=" + kQuotedWordUri + "><x:ins x:author=\"Bob\"/></x:r>"},
      {"declared after the attribute, on the same tag", "<x:ins x:author=\"Alice\" xmlns:x=" + kQuotedWordUri + "/>", aliceToBob,
       "<x:ins x:author=\"Bob\" xmlns:x=" + kQuotedWordUri + "/>"},
      {"w: bound to another namespace, and back outside it",
       "<w:r xmlns:w=\"urn:x\"><w:ins w:author=\"Alice\"/></w:r><w:ins w:author=\"Alice\"/>", aliceToBob,
       "<w:r xmlns:w=\"urn:x\"><w:ins w:author=\"Alice\"/></w:r><w:ins w:author=\"Bob\"/>"},
      {"an unprefixed attribute is in no namespace", "<ins xmlns=" + kQuotedWordUri + " author=\"Alice\"/>", aliceToBob,
       "<ins xmlns=" + kQuotedWordUri + " author=\"Alice\"/>"},
  };
  for (const Case& c : cases) {
    std::string text = c.before;
    const bool changed = ReplaceAttributeValues(&text, "w:author", c.renaming);
    EXPECT_EQ(text, c.after) << c.label;
    EXPECT_EQ(changed, c.before != c.after) << c.label;
  }
}

// ------------------------------------------------------------ on packages

class AuthorPackageTest : public ::testing::Test {
 protected:
  std::string PartOf(const std::string& path, const char* entry) {
    std::string text;
    EXPECT_TRUE(ReadPackageEntry(path, entry, &text));
    return text;
  }
  TempDir dir_;
};

TEST_F(AuthorPackageTest, RenamesInEveryWordPartAtOnce) {
  const std::string document = DocumentXml(
      "<w:p><w:ins w:id=\"1\" w:author=\"Alice\" w:date=\"2020-01-01T00:00:00Z\"><w:r><w:t>x</w:t></w:r></w:ins>"
      "<w:del w:id=\"2\" w:author=\"Eve\"><w:r><w:delText>y</w:delText></w:r></w:del>"
      "<w:r><w:t xml:space=\"preserve\"> w:author=\"Alice\"</w:t></w:r></w:p>");
  const std::string comments =
      "<?xml version=\"1.0\"?>\n<w:comments "
      "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:comment w:id=\"0\" "
      "w:author=\"Dana\">"
      "<w:p/></w:comment><w:comment w:id=\"1\" w:author='Alice' w:originalAuthor=\"Alice\"/></w:comments>";
  const std::string styles = "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"/>";
  std::string path = dir_.File("doc.docx");
  ASSERT_TRUE(WriteDocx(path, DocxWith({{"word/document.xml", document},
                                        {"word/comments.xml", comments},
                                        {"word/styles.xml", styles},
                                        {"docProps/core.xml", CoreXml("<dc:creator>Alice</dc:creator>")}})));
  const std::vector<std::string> entries = ListEntries(path);

  AuthorRenaming renaming;
  renaming.pairs = {{"Alice", "Bob"}, {"Dana", "D & D"}};
  ASSERT_TRUE(RenameRevisionAuthors(path, renaming));

  std::string expectedDocument = document;
  expectedDocument.replace(expectedDocument.find("\"Alice\""), 7, "\"Bob\"");
  EXPECT_EQ(PartOf(path, "word/document.xml"), expectedDocument);
  EXPECT_EQ(PartOf(path, "word/comments.xml"),
            "<?xml version=\"1.0\"?>\n<w:comments "
            "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:comment w:id=\"0\" "
            "w:author=\"D &amp; D\">"
            "<w:p/></w:comment><w:comment w:id=\"1\" w:author='Bob' w:originalAuthor=\"Bob\"/></w:comments>");
  EXPECT_EQ(PartOf(path, "word/styles.xml"), styles);
  // Outside "word/" nothing is touched; the entry list stays as it was.
  EXPECT_EQ(PartOf(path, "docProps/core.xml"), CoreXml("<dc:creator>Alice</dc:creator>"));
  EXPECT_EQ(ListEntries(path), entries);
}

TEST_F(AuthorPackageTest, NothingToChangeLeavesTheFileAlone) {
  std::string path = dir_.File("doc.docx");
  ASSERT_TRUE(WriteDocx(path, DocxWith({{"word/document.xml", DocumentXml("<w:p><w:ins w:author=\"Bob\"/></w:p>")}})));
  const std::string bytes = ReadFileBytes(path);
  AuthorRenaming renaming;
  renaming.pairs = {{"Alice", "Bob"}};
  EXPECT_TRUE(RenameRevisionAuthors(path, renaming));
  renaming.pairs.clear();
  renaming.allAuthorsName = "Bob";
  EXPECT_TRUE(RenameRevisionAuthors(path, renaming));
  EXPECT_EQ(ReadFileBytes(path), bytes);

  renaming.allAuthorsName = "Carol";
  EXPECT_FALSE(RenameRevisionAuthors(dir_.File("missing.docx"), renaming));
  std::string notZip = dir_.File("text.docx");
  ASSERT_TRUE(WriteFileBytes(notZip, std::string("plain text, not a package")));
  EXPECT_FALSE(RenameRevisionAuthors(notZip, renaming));
  EXPECT_EQ(ReadFileBytes(notZip), "plain text, not a package");
}

}  // namespace author_renaming_test
}  // namespace
