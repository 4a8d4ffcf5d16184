// The complete new copy that an interrupted change can leave beside a
// document is named to whoever reads or changes the document.

#include <gtest/gtest.h>

#include <string>

#include "support/cli_runner.h"
#include "support/docx_fixture.h"

namespace {

TEST(LeftoverCopies, ACompleteCopyBesideADocumentIsNamed) {
  TempDir dir;
  const std::string document = dir.File("a.docx");
  const FixtureEntries entries = DocxWith({{"docProps/core.xml", CoreXml("<dc:title>Old</dc:title>")}});
  ASSERT_TRUE(WriteDocx(document, entries));
  const std::string complete = dir.File("a.docx.4242.17.tmp");
  ASSERT_TRUE(WriteDocx(complete, DocxWith({{"docProps/core.xml", CoreXml("<dc:title>New</dc:title>")}})));
  // A copy cut short, and a copy of another document, are no concern of a.docx.
  ASSERT_TRUE(WriteFileBytes(dir.File("a.docx.4242.18.tmp"), "PK\x03\x04 cut short"));
  ASSERT_TRUE(WriteDocx(dir.File("b.docx"), entries));
  ASSERT_TRUE(WriteDocx(dir.File("b.docx.4242.19.tmp"), entries));
  ASSERT_TRUE(WriteDocx(dir.File("xa.docx.4242.20.tmp"), entries));

  const std::string note =
      "quillet: " + document + ": a complete new copy from an interrupted change is beside it: " + complete + "\n";
  CliResult shown = RunCli({"show", "--field", "Title", document});
  EXPECT_EQ(shown.exitCode, 0) << shown.err;
  EXPECT_EQ(shown.out, document + "\n  Title: Old\n");
  EXPECT_EQ(shown.err, note);

  CliResult set = RunCli({"set", document, "Title", "Newer"});
  EXPECT_EQ(set.exitCode, 0) << set.err;
  EXPECT_EQ(set.out, document + ": Title: Old -> Newer\n");
  EXPECT_EQ(set.err, note);

  CliResult other = RunCli({"show", "--field", "Title", dir.File("b.docx")});
  EXPECT_NE(other.err.find("b.docx.4242.19.tmp"), std::string::npos) << other.err;
}

}  // namespace
