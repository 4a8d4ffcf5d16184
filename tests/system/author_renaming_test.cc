// Renaming authors as a host asks for it: one set-value call changes every
// word part, the people part among them, and the next read shows it.
#include <gtest/gtest.h>

#include <string>

#include "analysis/document_cache.h"
#include "contract/exports.h"
#include "contract/host_interface.h"
#include "package/package_reader.h"
#include "plugin/field_catalogue.h"
#include "support/docx_fixture.h"
#include "support/host_test_support.h"
#include "support/package_entry_bytes.h"
#include "support/word_part_texts.h"

namespace {

// Each test gets its own temporary folder; PartOf fails the expectation when the entry cannot be
// read and then returns "".
class AuthorRenamingAsHostTest : public ::testing::Test {
 protected:
  std::string PartOf(const std::string& path, const char* entry) {
    std::string text;
    EXPECT_TRUE(ReadPackageEntry(path, entry, &text));
    return text;
  }
  TempDir dir_;
};

TEST_F(AuthorRenamingAsHostTest, PeoplePartIsRenamedWithTheChanges) {
  const std::string w15 = "xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\"";
  // The first person is quoted with double quotes and has a presenceInfo child, the second uses
  // single quotes; the expected part is built by the same lambda, so only the author value may
  // differ.
  auto people = [&](const std::string& first, const std::string& second) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<w15:people " + w15 +
           "><w15:person w15:author=\"" + first +
           "\"><w15:presenceInfo w15:providerId=\"Windows Live\" w15:userId=\"5c3a\"/></w15:person>"
           "<w15:person w15:author='" +
           second + "'/></w15:people>";
  };
  // Alice holds the insertion and the comment, Eve the deletion, so the rename has to reach three
  // parts and leave Eve alone.
  const std::string document = DocumentXml(
      "<w:p><w:ins w:id=\"1\" w:author=\"Alice\" w:date=\"2020-01-01T00:00:00Z\"><w:r><w:t>x</w:t></w:r></w:ins>"
      "<w:del w:id=\"2\" w:author=\"Eve\"><w:r><w:delText>y</w:delText></w:r></w:del></w:p>");
  const std::string comments =
      "<w:comments xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:comment w:id=\"0\" "
      "w:author=\"Alice\"/></w:comments>";
  const std::string path = dir_.File("people.docx");
  ASSERT_TRUE(WriteDocx(path, DocxWith({{"word/document.xml", document},
                                        {"word/comments.xml", comments},
                                        {"word/people.xml", people("Alice", "Eve")}})));
  TempDir logDir;
  host_test::ScopedLogFolder log(logDir.path());
  // The document cache is emptied before the host calls and again at the end, so this test neither
  // uses nor leaves cached answers.
  ClearDocumentCache();

  // The request is old name, bar, new name; the set call takes a pointer to mutable characters,
  // hence &request[0].
  std::u16string request = u"Alice|Zo\u00EB";
  ASSERT_EQ(ContentSetValueW(U16(path).c_str(), FIELD_TRACKED_CHANGES_AUTHORS, 0, ft_stringw, &request[0], 0),
            ft_setsuccess);
  // The expected part holds the new name in UTF-8, C3 AB for the diaeresis, and is otherwise byte
  // for byte what was written.
  std::string expectedPeople = people("Zo\xC3\xAB", "Eve");
  EXPECT_EQ(PartOf(path, "word/people.xml"), expectedPeople);

  // The old name is gone from every word part.
  PackageArchive archive;
  ASSERT_TRUE(OpenPackage(path, &archive));
  int parts = 0;
  ForEachWordXmlPartText(archive, [&](const std::string& name, std::string& text) {
    ++parts;
    EXPECT_EQ(text.find("Alice"), std::string::npos) << name;
  });
  // Three word parts are expected, so the people part must be one IsWordXmlPartName accepts, and
  // each of the three has already been checked for the old name.
  EXPECT_EQ(parts, 3);

  // Eight-byte alignment lets the bytes be read as char16_t; zero filling ends that string within
  // the buffer when the answer is shorter than it.
  alignas(8) unsigned char buffer[256] = {};
  ASSERT_EQ(ContentGetValueW(U16(path).c_str(), FIELD_TRACKED_CHANGES_AUTHORS, 0, buffer, sizeof buffer, 0),
            ft_stringw);
  // Only the old name's absence is checked here; the new name's presence was checked in the people
  // part above.
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buffer)).find(u"Alice"), std::u16string::npos);
  ClearDocumentCache();
}

}  // namespace
