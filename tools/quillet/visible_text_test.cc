// A document's texts and a file's name cannot drive the terminal: plain text
// shows control characters as escapes, JSON and CSV keep the exact values.

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/cli_runner.h"
#include "support/docx_fixture.h"

namespace {

// Saves the cursor, moves up five lines, clears the line, writes a false
// protection line and jumps back: shown as it is, a read-only document
// would look unprotected.
const char kForgedLine[] =
    "\x1b"
    "7\x1b[5A\x1b[2KDocument protection: No protection\x1b"
    "8";

TEST(VisibleText, ControlCharactersOfADocumentAreShownAsEscapes) {
  TempDir dir;
  const std::string document = dir.File("forged.docx");
  ASSERT_TRUE(WriteDocx(
      document,
      DocxWith({{"docProps/core.xml", CoreXml("<dc:title>Plan\x1b]0;owned\x07</dc:title>")},
                {"word/settings.xml", SettingsXml("<w:documentProtection w:edit=\"readOnly\" w:enforcement=\"1\"/>")},
                {"word/document.xml", DocumentXml(std::string("<w:p><w:ins w:id=\"1\" w:author=\"") + kForgedLine +
                                                  "\"><w:r><w:t>x</w:t></w:r></w:ins></w:p>")}})));

  CliResult text = RunCli({"show", "--field", "Title", "--field", "Tracked changes authors", document});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  EXPECT_EQ(text.out.find('\x1b'), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("Plan\\e]0;owned\\a\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("\\e7\\e[5A\\e[2KDocument protection: No protection\\e8"), std::string::npos) << text.out;

  // Scripts get the values as they are.
  CliResult json = RunCli({"show", "--json", "--field", "Title", document});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  EXPECT_EQ(JsonLines(json.out).at(0)["fields"]["Title"], "Plan\x1b]0;owned\x07");
  CliResult csv = RunCli({"show", "--csv", "--field", "Title", document});
  EXPECT_NE(csv.out.find("Plan\x1b]0;owned\x07"), std::string::npos);

  // The lines of an edit command, and a one-line value's line break.
  CliResult set = RunCli({"set", document, "Title", "two\nlines"});
  ASSERT_EQ(set.exitCode, 0) << set.err;
  EXPECT_EQ(set.out, document + ": Title: Plan\\e]0;owned\\a -> two\\nlines\n");
}

#if !defined(_WIN32)
TEST(VisibleText, FileNamesInMessagesAreShownAsEscapes) {
  TempDir dir;
  const std::string named = dir.File("a\x1b[2Jb.docx");
  ASSERT_TRUE(WriteFileBytes(named, "not a package"));
  CliResult result = RunCli({"show", named});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err.find('\x1b'), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("a\\e[2Jb.docx: not a ZIP package"), std::string::npos) << result.err;
}
#endif

}  // namespace
