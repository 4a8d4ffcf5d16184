// Runs the built quillet executable, as a user or a script would, against
// documents built in code, and checks what it prints and how it exits.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include "analysis/calendar.h"
#include "package/package_reader.h"
#include "platform/platform.h"
#include "support/cli_runner.h"
#include "support/corpus.h"
#include "support/docx_fixture.h"
#include "support/package_entry_bytes.h"
#include "support/sanitizers.h"

namespace {

#if defined(_WIN32)
/// UTF-16 text for a failure message, other characters as '?'.
std::string Utf16ForMessage(const std::u16string& text) {
  // Each UTF-16 unit below 0x80 is kept as its ASCII character, and every other unit becomes one
  // '?', each half of a surrogate pair included; "Zoë" prints as "Zo?".
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}
#endif

// 2019-03-05T11:22:33Z
constexpr std::time_t kCreated = 1551784953;

/// The local time as quillet shows it, with the zone's offset at `when`.
std::string LocalText(std::time_t when) {
  // std::localtime breaks `when` down in the zone the TZ variable or system names, so the text
  // depends on where the tests run, just as the tool's own text output does.
  const std::tm* local = std::localtime(&when);
  // The local calendar fields are turned back into seconds as if they were UTC, using
  // DaysFromCivil for the day count; the difference from `when` is then the zone's offset at that
  // instant, daylight saving included.
  const int64_t wall = DaysFromCivil(local->tm_year + 1900, local->tm_mon + 1, local->tm_mday) * 86400 +
                       local->tm_hour * 3600 + local->tm_min * 60 + local->tm_sec;
  // Offset in minutes, east of UTC positive: one hour ahead gives wall = when + 3600 and offset
  // 60; New York in winter gives wall = when - 18000 and offset -300.
  const int64_t offset = (wall - static_cast<int64_t>(when)) / 60;
  // The sign is printed on its own, so hours and minutes come from the magnitude: -300 gives '-',
  // then 300 / 60 = 5 and 300 % 60 = 0, hence "-05:00".
  const int64_t magnitude = offset < 0 ? -offset : offset;
  char text[64];
  // Format "YYYY-MM-DD hh:mm:ss ±hh:mm": kCreated one hour east of UTC gives "2019-03-05 12:22:33
  // +01:00", 26 characters, well inside the 64-byte buffer.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d %c%02d:%02d", local->tm_year + 1900,
                local->tm_mon + 1, local->tm_mday, local->tm_hour, local->tm_min, local->tm_sec, offset < 0 ? '-' : '+',
                static_cast<int>(magnitude / 60), static_cast<int>(magnitude % 60));
  return text;
}

/// A document that gives most kinds of field a value.
FixtureEntries ReportDocument() {
  // Title, author, a two-line description, revision 7, a creation date equal to kCreated, 3 pages
  // and 95 minutes of editing time. Tracked changes are switched on, with one insertion and one
  // deletion by two different authors; the later checks expect those authors sorted as "Alice,
  // Bob" although Bob's change comes first.
  return DocxWith({
      {"docProps/core.xml", CoreXml("<dc:title>Quarterly report</dc:title><dc:creator>Ann</dc:creator>"
                                    "<dc:description>First line\nSecond line</dc:description>"
                                    "<cp:revision>7</cp:revision>"
                                    "<dcterms:created>2019-03-05T11:22:33Z</dcterms:created>")},
      {"docProps/app.xml", AppXml("<Pages>3</Pages><TotalTime>95</TotalTime>")},
      {"word/settings.xml", SettingsXml("<w:trackRevisions/>")},
      {"word/document.xml",
       DocumentXml("<w:p><w:ins w:id=\"1\" w:author=\"Bob\"><w:r><w:t>new</w:t></w:r></w:ins>"
                   "<w:del w:id=\"2\" w:author=\"Alice\"><w:r><w:delText>old</w:delText></w:r></w:del></w:p>")},
  });
}

// Runs `show --json` on one document and returns only its "fields" object. Failures are recorded
// with EXPECT, so the caller goes on; with no object at all a null JSON value comes back and the
// caller's own comparisons fail.
nlohmann::json ShowJson(const std::string& path) {
  CliResult result = RunCli({"show", "--json", path});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  // JsonLines yields one JSON value per output line; show --json prints one object per document
  // read, so a single document must give exactly one.
  std::vector<nlohmann::json> objects = JsonLines(result.out);
  EXPECT_EQ(objects.size(), 1u) << result.out;
  // Index 0 is read only when an object exists.
  return objects.empty() ? nlohmann::json() : objects[0]["fields"];
}

// Fixture of every test below. gtest builds a new instance per test, so each test has its own dir_
// for the documents, copies and links it makes.
class QuilletCliTest : public ::testing::Test {
 protected:
  // Runs before each test body; an ASSERT failure here fails the test instead of letting it go on
  // against a program that is not there.
  void SetUp() override {
    // The test program is built after quillet, so a missing one means a
    // wrong QUILLET_BUILD_DIR, which must not pass as a skip.
    ASSERT_TRUE(FileExists(QuilletPath())) << "quillet is not at " << QuilletPath();
  }
  // The test folder: File(name) gives a path inside it and path() the folder itself.
  TempDir dir_;
};

// The version goes to standard output with a trailing newline and exit code 0.
TEST_F(QuilletCliTest, ReportsItsVersion) {
  CliResult result = RunCli({"--version"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, "quillet 0.1.0\n");
}

TEST_F(QuilletCliTest, ListsTheCatalogueAsTableAndJson) {
  // Without --json the catalogue is a table: a heading line, then one row per field.
  CliResult table = RunCli({"fields"});
  ASSERT_EQ(table.exitCode, 0) << table.err;
  std::vector<std::string> lines = Lines(table.out);
  // 35 lines are the heading and 34 fields, so the row of field i is lines[i + 1]; each index
  // below uses that shift.
  ASSERT_EQ(lines.size(), 35u) << table.out;  // heading and 34 fields
  // The row of field 0 starts with two spaces, the index, two spaces and the name; the 12
  // characters fix the width of the first columns.
  EXPECT_EQ(lines[1].substr(0, 12), "  0  Title  ");
  // lines[15] is field 14, the field whose JSON entry below carries the unit "min".
  EXPECT_NE(lines[15].find("Total editing time"), std::string::npos);
  EXPECT_NE(lines[15].find(" min"), std::string::npos);
  // lines[26] is field 25; its row lists the field's choices separated by " | ".
  EXPECT_NE(lines[26].find("No | Personal information | Date and time | Personal information, Date and time"),
            std::string::npos);

  CliResult json = RunCli({"fields", "--json"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  // The JSON catalogue is one array parsed as a whole, not one value per line; its index is the
  // field number.
  nlohmann::json list = nlohmann::json::parse(json.out);
  ASSERT_EQ(list.size(), 34u);
  // Field 9 is the creation date, typed "date/time".
  EXPECT_EQ(list[9]["name"], "Created");
  EXPECT_EQ(list[9]["type"], "date/time");
  EXPECT_EQ(list[14]["unit"], "min");
  // Choices come as a JSON array of their spellings.
  EXPECT_EQ(list[24]["choices"], nlohmann::json({"Yes", "No"}));
  // Field 8 cannot be written and field 0 can.
  EXPECT_EQ(list[8]["editable"], false);
  EXPECT_EQ(list[0]["editable"], true);

  // How each field is changed, as the commands take it.
  EXPECT_NE(lines[0].find("  Changed by  "), std::string::npos) << lines[0];
  // Byte position where the "Changed by" column starts in the heading; each row's entry in that
  // column must begin at the same position.
  const size_t column = lines[0].find("Changed by");
  // Field index and how that field is changed, one pair per kind: "value", "no", "protect" (field
  // 23) and "rename-author" (field 28).
  const std::pair<int, const char*> changedBy[] = {{0, "value"},  {8, "no"},  {9, "value"},          {23, "protect"},
                                                   {24, "value"}, {26, "no"}, {28, "rename-author"}, {33, "no"}};
  // The JSON "change" key and the table cell must agree for each pair.
  for (const auto& [index, how] : changedBy) {
    EXPECT_EQ(list[index]["change"], how) << index;
    const std::string& line = lines[static_cast<size_t>(index) + 1];
    // The cell ends at column + length of the word and is followed by a space or the end of the
    // row: for "rename-author" at column c, the 13 characters from c are the word and position c +
    // 13 is ' ' or past the end.
    const size_t end = column + std::string(how).size();
    EXPECT_EQ(line.substr(column, end - column), how) << line;
    // Keeps a longer word that merely starts with the expected one from passing.
    EXPECT_TRUE(line.size() == end || line[end] == ' ') << line;
  }
}

TEST_F(QuilletCliTest, UnusableLibraryEndsWithOneLineAndCodeTwo) {
  // A library that is not there.
  CliResult missing = RunCli({"--plugin", dir_.File("Missing.wdx"), "fields"});
  // Code 2 is kept for a plug-in that cannot be loaded.
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_EQ(missing.out, "");
  ASSERT_EQ(Lines(missing.err).size(), 1u) << missing.err;
  // rfind(x, 0) == 0 is a starts-with check; the rest of the line may carry the system loader's
  // own text, so only the start is fixed.
  EXPECT_EQ(missing.err.rfind("quillet: " + dir_.File("Missing.wdx") + ": cannot load the plug-in library", 0), 0u)
      << missing.err;

  // A real library that is not a plug-in.
  const char* const candidates[] = {
#if defined(_WIN32)
    "C:\\windows\\system32\\version.dll",
#else
    "/lib/x86_64-linux-gnu/libz.so.1",
    "/usr/lib/x86_64-linux-gnu/libz.so.1",
    "/lib/i386-linux-gnu/libz.so.1",
    "/lib/aarch64-linux-gnu/libz.so.1",
#endif
  };
  // The first candidate that exists is taken: once `other` is set, the empty() test skips the
  // rest.
  std::string other;
  for (const char* candidate : candidates)
    if (other.empty() && FileExists(candidate)) other = candidate;
  // With none of the paths present, only this second half is skipped; the missing-library case
  // above has already been checked.
  if (other.empty()) GTEST_SKIP() << "no system library to load as a stranger";
  // a.docx is never written, yet the expected failure is the plug-in's with code 2: the library is
  // checked before the document is looked at.
  CliResult stranger = RunCli({"--plugin", other, "show", dir_.File("a.docx")});
  EXPECT_EQ(stranger.exitCode, 2);
  ASSERT_EQ(Lines(stranger.err).size(), 1u) << stranger.err;
  // The message names the exports the tool needs and the loaded library lacks.
  EXPECT_NE(stranger.err.find("lacks ContentGetSupportedField, ContentGetValueW"), std::string::npos) << stranger.err;
}

// Copied elsewhere, linked to, or installed as bin/quillet beside
// lib/quillet/, the tool finds its plug-in; where it cannot, it says where it
// looked and how to name one.
TEST_F(QuilletCliTest, FindsThePlugInWhereverItIsInstalled) {
#if defined(_WIN32)
  // On Windows the plug-in file is Quillet.wdx64 and paths use backslashes.
  const std::string exe = "quillet.exe", sep = "\\", plugin = "Quillet.wdx64";
#else
  const std::string exe = "quillet", sep = "/", plugin = "Quillet.wdx";
#endif
  // Where the build put the plug-in beside quillet; the copies below are made from it.
  const std::string builtPlugin = BuildFolder() + "/" + plugin;
  ASSERT_TRUE(FileExists(builtPlugin));
  const std::string document = dir_.File("report.docx");
  ASSERT_TRUE(WriteDocx(document, ReportDocument()));
  namespace fs = std::filesystem;
  // Creates the target's parent folders first, and overwrites an existing file so the helper can
  // be reused for any path.
  auto copy = [](const std::string& from, const std::string& to) {
    fs::create_directories(fs::u8path(to).parent_path());
    fs::copy_file(fs::u8path(from), fs::u8path(to), fs::copy_options::overwrite_existing);
  };
  // QUILLET_PLUGIN is set empty, so a value in the environment of the test run cannot decide which
  // library is found; the first run below shows an empty value counts as not set.
  const RunSetting noVariable{"", {{"QUILLET_PLUGIN", ""}}};

  // Alone in a folder: exit 2, every place tried named, and the way out.
  const std::string lone = dir_.File("lone") + sep + exe;
  copy(QuilletPath(), lone);
  // The run uses the lone copy and the environment without a plug-in; nothing names a library.
  CliResult alone = RunCli({"show", document}, "", u"", {lone, noVariable.environment});
  EXPECT_EQ(alone.exitCode, 2);
  EXPECT_EQ(alone.out, "");
#if defined(_WIN32)
  // The system may spell the real folder differently (short names, drive
  // forms); the two places and the advice are there.
  EXPECT_EQ(alone.err.rfind("quillet: cannot find the plug-in library " + plugin + "; tried ", 0), 0u) << alone.err;
  // Only pieces of the message are checked on Windows: the start, the place beside the program and
  // the lib\quillet place with the advice.
  EXPECT_NE(alone.err.find("lone\\" + plugin + " (not there), "), std::string::npos) << alone.err;
  EXPECT_NE(alone.err.find("\\lib\\quillet\\" + plugin + " (not there); name it with --plugin PATH"), std::string::npos)
      << alone.err;
#else
  // The expected text uses the canonical form of dir_, so any symbolic link in the test folder's
  // own path appears resolved, as in the tool's message.
  const std::string real = fs::canonical(fs::u8path(dir_.path())).u8string();
  // Two places are tried, in this order: beside the program, then lib/quillet under the program
  // folder's parent; each is marked "(not there)" and the message ends with the two ways to name a
  // library.
  EXPECT_EQ(alone.err, "quillet: cannot find the plug-in library " + plugin + "; tried " + real + "/lone/" + plugin +
                           " (not there), " + real + "/lib/quillet/" + plugin +
                           " (not there); name it with --plugin PATH or the QUILLET_PLUGIN variable\n");
#endif
  // Named on the command line, it is used.
  CliResult named =
      RunCli({"--plugin", builtPlugin, "show", "--field", "Title", document}, "", u"", {lone, noVariable.environment});
  EXPECT_EQ(named.exitCode, 0) << named.err;
  // Text output for one field: the path on its own line, then an indented "Field: value" line.
  EXPECT_EQ(named.out, document + "\n  Title: Quarterly report\n");

  // The install layout, wherever its root is.
  const std::string root = dir_.File("root");
  // The install layout: root/bin/quillet with the plug-in in root/lib/quillet, under the program
  // folder's parent.
  const std::string inBin = root + sep + "bin" + sep + exe;
  copy(QuilletPath(), inBin);
  copy(builtPlugin, root + sep + "lib" + sep + "quillet" + sep + plugin);
  // Found with no option and an empty variable, so the layout alone locates the library.
  CliResult layout = RunCli({"show", "--field", "Title", document}, "", u"", {inBin, noVariable.environment});
  EXPECT_EQ(layout.exitCode, 0) << layout.err;
  EXPECT_EQ(layout.out, document + "\n  Title: Quarterly report\n");

  // QUILLET_PLUGIN is the user's explicit choice: it wins over the install
  // layout, and a wrong one is named rather than passed over.
  const std::string wrong = dir_.File("nowhere.wdx");
  // The variable names a file that is not there while the install layout would succeed; code 2
  // shows the variable was taken and not passed over.
  CliResult variable = RunCli({"show", document}, "", u"", {inBin, {{"QUILLET_PLUGIN", wrong}}});
  EXPECT_EQ(variable.exitCode, 2);
  EXPECT_EQ(variable.err.rfind("quillet: " + wrong + ": cannot load the plug-in library: ", 0), 0u) << variable.err;
  // --plugin wins over the variable.
  CliResult both = RunCli({"--plugin", builtPlugin, "show", "--field", "0", document}, "", u"",
                          {inBin, {{"QUILLET_PLUGIN", wrong}}});
  EXPECT_EQ(both.exitCode, 0) << both.err;

#if !defined(_WIN32)
  // Through a symbolic link from a folder on the PATH: the real location
  // counts, as for a packaged /usr/bin/quillet.
  const std::string links = dir_.File("links");
  // links/ holds only a link to root/bin/quillet, with no lib/ beside it.
  fs::create_directories(fs::u8path(links));
  // Success through this link means the tool follows the link to root/bin before looking for
  // lib/quillet.
  fs::create_symlink(fs::u8path(inBin), fs::u8path(links + "/quillet"));
  CliResult linked =
      RunCli({"show", "--field", "Title", document}, "", u"", {links + "/quillet", noVariable.environment});
  EXPECT_EQ(linked.exitCode, 0) << linked.err;
  EXPECT_EQ(linked.out, document + "\n  Title: Quarterly report\n");
#endif
}

#if !defined(_WIN32)
// Without /proc the program's own folder is unknown: the places beside it
// are skipped, and a library planted in the current folder is never loaded.
TEST_F(QuilletCliTest, WithoutItsOwnFolderThePlugInIsNotTakenFromTheCurrentOne) {
  // Under these sanitizers an empty /proc would break the runtime, not the tool, so the test is
  // skipped.
  if (kAddressSanitizer || kThreadSanitizer) GTEST_SKIP() << "the sanitizers' runtime needs /proc itself";
  // A throwaway `unshare -m true` checks that a private mount namespace can be had; a non-zero
  // status (no root, or no unshare) skips the test.
  if (std::system("unshare -m true 2>/dev/null") != 0) GTEST_SKIP() << "needs a mount namespace of its own (root)";
  const std::string document = dir_.File("report.docx");
  ASSERT_TRUE(WriteDocx(document, ReportDocument()));
  namespace fs = std::filesystem;
  // A copy of the real plug-in stands for the planted one: loaded, it would
  // answer.
  fs::copy_file(fs::u8path(BuildFolder() + "/Quillet.wdx"), fs::u8path(dir_.File("Quillet.wdx")));
  // RunSetting used for the one run below.
  RunSetting noProc;
  // cd makes dir_, where the copied library sits, the current folder. unshare gives sh a private
  // mount namespace, an empty tmpfs is mounted over /proc there only, and `exec "$0" "$@"`
  // replaces the shell with the words that follow the script: the program and its arguments.
  noProc.prefix = "cd '" + dir_.path() + "' && unshare -m sh -c 'mount -t tmpfs none /proc && exec \"$0\" \"$@\"'";
  // An empty variable, so neither the variable nor --plugin names a library.
  noProc.environment = {{"QUILLET_PLUGIN", ""}};
  CliResult result = RunCli({"show", "--field", "Title", document}, "", u"", noProc);
  // Had Quillet.wdx in the current folder been loaded, the Title would have been shown with code
  // 0; code 2 and the message below show it was not.
  EXPECT_EQ(result.exitCode, 2) << result.out;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "quillet: cannot find the plug-in library Quillet.wdx: the folder of the quillet program cannot be found "
            "(is /proc mounted?), so the places beside it were skipped; name it with --plugin PATH or the "
            "QUILLET_PLUGIN variable\n");
}
#endif

TEST_F(QuilletCliTest, ShowsAlignedTextWithLocalDatesAndEmptyFields) {
  const std::string path = dir_.File("report.docx");
  ASSERT_TRUE(WriteDocx(path, ReportDocument()));
  // Text output of every field, without --field.
  CliResult result = RunCli({"show", path});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  std::vector<std::string> lines = Lines(result.out);
  // 36 lines: the path, 34 field lines and one extra line for the description's second line.
  ASSERT_EQ(lines.size(), 36u) << result.out;  // path, 34 fields, the comment's second line
  EXPECT_EQ(lines[0], path);

  // The value column is where the Title value starts; every other value must start at the same
  // column.
  size_t column = lines[1].find("Quarterly report");
  ASSERT_NE(column, std::string::npos) << lines[1];
  // Finds the first output line that begins with two spaces, the label and a colon, checks it, and
  // returns; the colon keeps a label from matching a longer one that starts with it.
  auto expectLine = [&](const std::string& label, const std::string& value) {
    for (const std::string& line : lines) {
      if (line.rfind("  " + label + ":", 0) != 0) continue;
      // An empty field ends right after the colon, with no trailing spaces.
      if (value.empty()) {
        EXPECT_EQ(line, "  " + label + ":");
      } else {
        // label.size() + 3 is the length of two spaces, the label and the colon, so the first
        // non-space after it must be the value column: for "Pages" the search starts at 8.
        EXPECT_EQ(line.substr(column), value) << line;
        EXPECT_EQ(line.find_first_not_of(' ', label.size() + 3), column) << line;
      }
      return;
    }
    // A label with no line fails the test and prints the whole output.
    ADD_FAILURE() << "no line for " << label << " in\n" << result.out;
  };
  expectLine("Title", "Quarterly report");
  expectLine("Subject", "");
  expectLine("Printed", "");
  // Dates in text output are local with their offset, computed by LocalText from the same TZ the
  // child inherits.
  expectLine("Created", LocalText(kCreated));
  // The unit follows the number, as in the catalogue's unit column.
  expectLine("Total editing time", "95 min");
  expectLine("Pages", "3");
  // Booleans read "yes"/"no" in text output, while choices keep their catalogue spelling such as
  // "Enabled".
  expectLine("Compatibility mode", "no");
  expectLine("Contains tracked changes", "yes");
  expectLine("Track changes mode", "Enabled");
  expectLine("Tracked changes authors", "Alice, Bob");
  // Only the first line of the two-line description goes on its label line.
  expectLine("Comments", "First line");
  // A second line of a value continues in the value column.
  EXPECT_EQ(lines[8], std::string(column, ' ') + "Second line");
}

TEST_F(QuilletCliTest, ShowsTypedJson) {
  const std::string path = dir_.File("report.docx");
  ASSERT_TRUE(WriteDocx(path, ReportDocument()));
  // --json prints one object per document, with "file" and "fields".
  CliResult result = RunCli({"show", "--json", path});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  std::vector<nlohmann::json> objects = JsonLines(result.out);
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(objects[0]["file"], path);
  const nlohmann::json& fields = objects[0]["fields"];
  // The 34 fields, and the authors of tracked changes one by one.
  EXPECT_EQ(fields.size(), 35u);
  EXPECT_EQ(fields["Tracked changes authors"], "Alice, Bob");
  // The list form holds each author as its own string, in the order of the joined field.
  EXPECT_EQ(fields["Tracked changes authors list"], nlohmann::json::array({"Alice", "Bob"}));
  EXPECT_EQ(fields["Title"], "Quarterly report");
  EXPECT_EQ(fields["Comments"], "First line\nSecond line");
  // JSON dates are UTC in ISO 8601 whatever the zone, unlike text output.
  EXPECT_EQ(fields["Created"], "2019-03-05T11:22:33Z");
  // An empty field is JSON null, not "".
  EXPECT_TRUE(fields["Printed"].is_null());
  EXPECT_TRUE(fields["Subject"].is_null());
  // Counts are JSON numbers and flags JSON booleans, not strings.
  EXPECT_EQ(fields["Revision number"], 7);
  EXPECT_EQ(fields["Pages"], 3);
  EXPECT_TRUE(fields["Lines"].is_null());  // the plug-in reports a count of 0 as empty
  // Unlike Lines, a comment count of 0 is reported as 0, not as empty.
  EXPECT_EQ(fields["Number of comments"], 0);
  EXPECT_EQ(fields["Contains tracked changes"], true);
  EXPECT_EQ(fields["Hidden text"], false);
  EXPECT_EQ(fields["Track changes mode"], "Enabled");
  EXPECT_EQ(fields["Anonymisation"], "No");
  // The insertion and the deletion count as two revisions.
  EXPECT_EQ(fields["Total revisions"], 2);
}

// The field joins the authors with ", ", so a name that holds one reads
// like two; the list tells them apart, also for a read-only document, and
// the document itself is only read.
TEST_F(QuilletCliTest, JsonListsAuthorsWhoseNamesHoldCommas) {
  // Builds a main document with one insertion per author, ids counting from 1; an author's name
  // goes into the attribute as given, commas included.
  const auto withAuthors = [](const std::vector<std::string>& authors) {
    std::string body = "<w:p>";
    int id = 1;
    for (const std::string& author : authors)
      body +=
          "<w:ins w:id=\"" + std::to_string(id++) + "\" w:author=\"" + author + "\"><w:r><w:t>x</w:t></w:r></w:ins>";
    return DocxWith({{"word/document.xml", DocumentXml(body + "</w:p>")}});
  };
  struct Case {
    std::vector<std::string> authors;
    nlohmann::json list;
  };
  // Each case gives the authors in document order and the list expected: a repeated author appears
  // once, the list is sorted by bytes (", " before "a, , b", since ',' sorts below 'a'), and no
  // authors gives an empty array, not null.
  const Case cases[] = {
      {{"Ann", "Bob, Carol"}, {"Ann", "Bob, Carol"}},
      {{"Ann, Bob", "Carol"}, {"Ann, Bob", "Carol"}},
      {{"Ann", "Bob", "Carol", "Ann"}, {"Ann", "Bob", "Carol"}},
      {{"Seeley, Jason"}, {"Seeley, Jason"}},
      {{"a, , b", ", "}, {", ", "a, , b"}},
      {{}, nlohmann::json::array()},
  };
  // n numbers the files, so each case reads a document of its own.
  int n = 0;
  for (const Case& c : cases) {
    // The expected list names the case in any failure message.
    SCOPED_TRACE(c.list.dump());
    const std::string path = dir_.File("authors" + std::to_string(n++) + ".docx");
    ASSERT_TRUE(WriteDocx(path, withAuthors(c.authors)));
    // Only the owner may read: showing must not need write access.
    std::filesystem::permissions(std::filesystem::u8path(path), std::filesystem::perms::owner_read,
                                 std::filesystem::perm_options::replace);
    // Bytes and FileIdentity taken before the run must match after it, so the show left the file
    // as it was.
    const std::string bytes = ReadFileBytes(path), identity = FileIdentity(path);
    const nlohmann::json fields = ShowJson(path);
    EXPECT_EQ(fields["Tracked changes authors list"], c.list);
    EXPECT_EQ(ReadFileBytes(path), bytes);
    EXPECT_EQ(FileIdentity(path), identity);
    // Write access is given back once the case is checked, so the file is writable again
    // afterwards.
    std::filesystem::permissions(std::filesystem::u8path(path), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add);
  }
}

TEST_F(QuilletCliTest, SelectsFieldsByNameOrIndex) {
  const std::string path = dir_.File("report.docx");
  ASSERT_TRUE(WriteDocx(path, ReportDocument()));
  // Names are matched without regard to case, index 13 is accepted, and "last-saved-by" selects
  // "Last saved by"; "TITLE" and "title" name one field.
  CliResult result = RunCli(
      {"show", "--json", "--field", "TITLE", "--field", "13", "--field", "last-saved-by", "--field", "title", path});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // In the order asked for, once each.
  nlohmann::ordered_json fields = nlohmann::ordered_json::parse(result.out)["fields"];
  // Title comes once, at the place of its first request, and the empty field is still present as
  // null.
  EXPECT_EQ(fields.dump(), R"({"Title":"Quarterly report","Revision number":7,"Last saved by":null})");
}

// The plug-in answers empty fields for a file it cannot read; the tool looks
// at the file itself and says why, instead of a row of empty fields.
TEST_F(QuilletCliTest, ShowSaysWhyADocumentCannotBeRead) {
  const std::string good = dir_.File("good.docx");
  ASSERT_TRUE(WriteDocx(good, ReportDocument()));
  // The bytes of a whole package; the damaged copies below are made from them.
  const std::string package = ReadFileBytes(good);
  // The last end-of-central-directory record ("PK\x05\x06"), the one a ZIP reader starts from.
  const size_t endRecord = package.rfind("PK\x05\x06");
  ASSERT_NE(endRecord, std::string::npos);

  const std::string missing = dir_.File("missing.docx");
  const std::string plain = dir_.File("plain.docx");
  // No ZIP signature at all.
  ASSERT_TRUE(WriteFileBytes(plain, "this is not a zip archive"));
  const std::string ole = dir_.File("encrypted.docx");
  // Eight header bytes and 4096 zero bytes; the expected message below names such a file an
  // encrypted document, an OLE compound file.
  ASSERT_TRUE(WriteFileBytes(ole, std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(4096, '\0')));
  const std::string cut = dir_.File("cut.docx");
  // The end record lies at the end of a ZIP file, so the first half has none.
  ASSERT_TRUE(WriteFileBytes(cut, package.substr(0, package.size() / 2)));
  // The end record points one byte past the start of the central directory.
  std::string shifted = package;
  // Offset 16 of the end record holds where the central directory starts; one added to its lowest
  // byte points one byte on.
  shifted[endRecord + 16] = static_cast<char>(shifted[endRecord + 16] + 1);
  const std::string moved = dir_.File("moved.docx");
  ASSERT_TRUE(WriteFileBytes(moved, shifted));
  const std::string empty = dir_.File("empty.docx");
  // An empty file has its own message, apart from "not a ZIP package".
  ASSERT_TRUE(WriteFileBytes(empty, ""));
  // The directory is whole, the entries are not: the first record points
  // one byte past its entry, or promises another checksum.
  const size_t directory = package.find("PK\x01\x02");
  ASSERT_NE(directory, std::string::npos);
  // The entry's name begins at offset 46 of that header; the byte at offset 28 is the low byte of
  // the name length, which gives the name the messages below must contain.
  const std::string firstName = package.substr(directory + 46, static_cast<unsigned char>(package[directory + 28]));
  std::string misplaced = package;
  // Offset 42 holds where the entry's local header starts; one more puts it one byte past the
  // entry.
  misplaced[directory + 42] = static_cast<char>(misplaced[directory + 42] + 1);
  const std::string offset = dir_.File("offset.docx");
  ASSERT_TRUE(WriteFileBytes(offset, misplaced));
  std::string wrongSum = package;
  // Offset 16 holds the entry's CRC-32; XOR with 0x5a changes its low byte, so the stored data no
  // longer matches.
  wrongSum[directory + 16] = static_cast<char>(wrongSum[directory + 16] ^ 0x5a);
  const std::string crc = dir_.File("crc.docx");
  ASSERT_TRUE(WriteFileBytes(crc, wrongSum));

  // One line per unreadable argument in argument order, the good document skipped, then a summary
  // with the counts that names the unread files in the same order.
  const std::vector<std::string> expectedErrors = {
      "quillet: " + missing + ": no such file",
      "quillet: " + plain + ": not a ZIP package",
      "quillet: " + ole + ": an encrypted document (an OLE compound file, not a ZIP package)",
      "quillet: " + cut + ": a damaged package: no end-of-central-directory record (the file may be cut short)",
      "quillet: " + moved + ": a damaged package: the central directory does not start where the end record says",
      "quillet: " + empty + ": the file is empty",
      "quillet: " + offset + ": a damaged package: " + firstName + " is not where the central directory says",
      "quillet: " + crc + ": a damaged package: " + firstName + " does not match its checksum (CRC)",
      "quillet: 1 document shown, 8 could not be read: " + missing + ", " + plain + ", " + ole + ", " + cut + ", " +
          moved + ", " + empty + ", " + offset + ", " + crc,
  };
  // The good document sits among the bad ones, so a failure does not stop the rest from being
  // read.
  const std::vector<std::string> arguments = {missing, plain, ole, good, cut, moved, empty, offset, crc};

  std::vector<std::string> text = {"show", "--field", "Title"};
  text.insert(text.end(), arguments.begin(), arguments.end());
  CliResult shown = RunCli(text);
  // Code 1: some documents could not be read, while the good one is still shown.
  EXPECT_EQ(shown.exitCode, 1);
  EXPECT_EQ(shown.out, good + "\n  Title: Quarterly report\n");
  // Lines() splits standard error into its lines for a whole comparison.
  EXPECT_EQ(Lines(shown.err), expectedErrors);

  // The JSON form must report the same problems, in the same order and words.
  std::vector<std::string> json = {"show", "--json"};
  json.insert(json.end(), arguments.begin(), arguments.end());
  CliResult objects = RunCli(json);
  EXPECT_EQ(objects.exitCode, 1);
  std::vector<nlohmann::json> lines = JsonLines(objects.out);
  ASSERT_EQ(lines.size(), 1u) << objects.out;
  EXPECT_EQ(lines[0]["file"], good);
  EXPECT_EQ(lines[0]["fields"]["Title"], "Quarterly report");
  EXPECT_EQ(Lines(objects.err), expectedErrors);
}

TEST_F(QuilletCliTest, ShowSaysWhenADocumentCannotBeOpened) {
  const std::string good = dir_.File("good.docx");
  ASSERT_TRUE(WriteDocx(good, ReportDocument()));
  // The arguments start with the good document; each case below adds its path and expected line.
  std::vector<std::string> arguments = {"show", "--field", "Title", good};
  std::vector<std::string> expected;
  std::string unread;
#if !defined(_WIN32)
  // A loop of links: no user, root included, can open it.
  const std::string loop = dir_.File("loop.docx"), other = dir_.File("other.docx");
  // Two links pointing at each other: opening either follows the loop until the system refuses it
  // with the error text expected below.
  std::filesystem::create_symlink(other, loop);
  std::filesystem::create_symlink(loop, other);
  arguments.push_back(loop);
  expected.push_back("quillet: " + loop + ": cannot be opened: Too many levels of symbolic links");
  unread = loop;
#endif
  // A file without read permission, where the user running the tests is
  // refused (an administrator reads it anyway).
  const std::string locked = dir_.File("locked.docx");
  ASSERT_TRUE(WriteDocx(locked, ReportDocument()));
  // No permission bits at all, the owner's included.
  std::filesystem::permissions(std::filesystem::u8path(locked), std::filesystem::perms::none);
  // This process tries to open the file; if it still can, the case is left out rather than
  // expected to fail.
  const bool lockedOut = !std::ifstream(std::filesystem::u8path(locked)).is_open();
  if (lockedOut) {
    arguments.push_back(locked);
    expected.push_back("quillet: " + locked + ": cannot be opened: permission denied");
    // Unread paths are joined with ", ", in the order they were added.
    unread += (unread.empty() ? "" : ", ") + locked;
  }
  // Possible on Windows when running with administrator rights, where the link case is not
  // compiled.
  if (expected.empty()) GTEST_SKIP() << "every file can be opened here (running as an administrator)";
  // The summary counts only the cases kept, e.g. "2 could not be read" with both.
  expected.push_back("quillet: 1 document shown, " + std::to_string(expected.size()) + " could not be read: " + unread);

  CliResult result = RunCli(arguments);
  // Permissions are given back right after the run, before the checks, so the file is readable
  // again whatever they find.
  std::filesystem::permissions(std::filesystem::u8path(locked), std::filesystem::perms::owner_all);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, good + "\n  Title: Quarterly report\n");
  EXPECT_EQ(Lines(result.err), expected);
  // The note is printed to standard output, so a pass without that case is visible in the log.
  if (!lockedOut) std::cout << "[ NOTE     ] the unreadable-file case was skipped: this user reads every file\n";
}

TEST_F(QuilletCliTest, BadPathsAndFieldsAreReportedWhileTheRestIsShown) {
  const std::string good = dir_.File("good.docx");
  ASSERT_TRUE(WriteDocx(good, ReportDocument()));
  const std::string missing = dir_.File("missing.docx");
  const std::string text = dir_.File("notes.txt");
  ASSERT_TRUE(WriteFileBytes(text, "notes"));
  // A missing file, a folder, a good document and a text file, in that order.
  CliResult result = RunCli({"show", "--json", "--field", "Title", missing, dir_.path(), good, text});
  // A folder without -r is a mistake on the command line.
  EXPECT_EQ(result.exitCode, 64);
  std::vector<nlohmann::json> objects = JsonLines(result.out);
  ASSERT_EQ(objects.size(), 1u) << result.out;
  EXPECT_EQ(objects[0]["file"], good);
  EXPECT_EQ(objects[0]["fields"]["Title"], "Quarterly report");
  std::vector<std::string> errors = Lines(result.err);
  // One line per bad path in argument order, then the summary.
  ASSERT_EQ(errors.size(), 4u) << result.err;
  EXPECT_EQ(errors[0], "quillet: " + missing + ": no such file");
  EXPECT_EQ(errors[1], "quillet: " + dir_.path() + ": is a folder (use -r for the documents in it)");
  // A file is taken as a document only by its name's ending.
  EXPECT_EQ(errors[2], "quillet: " + text + ": not a Word document (.docx, .docm, .dotx or .dotm)");
  EXPECT_EQ(errors[3], "quillet: 1 document shown, 3 could not be read: " + missing + ", " + dir_.path() + ", " + text);
}

TEST_F(QuilletCliTest, UnknownFieldsStopBeforeAnyOutputAndNameTheNearest) {
  const std::string path = dir_.File("a.docx");
  ASSERT_TRUE(WriteDocx(path, ReportDocument()));
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  } cases[] = {
      {{"show", "--csv", "--field", "Title", "--field", "Autor", path},
       "quillet: Autor: no such field; did you mean Author? (see 'quillet fields')\n"},
      {{"show", "--json", "--field", "Colour", "--field", "Title", path},
       "quillet: Colour: no such field (see 'quillet fields')\n"},
      {{"set", path, "Titel", "x"}, "quillet: Titel: no such field; did you mean Title? (see 'quillet fields')\n"},
      {{"set", path, "Title", "x", "Compnay", "y"},
       "quillet: Compnay: no such field; did you mean Company? (see 'quillet fields')\n"},
  };
  for (const Case& c : cases) {
    CliResult result = RunCli(c.arguments);
    // arguments[3] names the field or document in the case, as a trace in failures.
    EXPECT_EQ(result.exitCode, 64) << c.arguments[3];
    EXPECT_EQ(result.out, "") << c.arguments[3];
    EXPECT_EQ(result.err, c.error);
  }
  // None of the refused set runs changed the Title.
  EXPECT_EQ(ShowJson(path)["Title"], "Quarterly report");
}

TEST_F(QuilletCliTest, TakesFieldsByNameNumberAndExiftoolName) {
  const std::string path = dir_.File("a.docx");
  ASSERT_TRUE(WriteDocx(path, ReportDocument()));
  // "2" is the index of Author, and "Creator" is another accepted name for it; case does not
  // matter.
  for (const char* name : {"Author", "author", "2", "Creator", "creator"}) {
    // The CSV's own line ends, as written.
    CliResult result = RunCli({"show", "--csv", "--field", name, path}, "", u"", {"", {}, true});
    EXPECT_EQ(result.exitCode, 0) << name << result.err;
    // CSV: a header of "file" and the field names, then one row per document, each ended by CRLF;
    // the header uses the catalogue name whichever name was given.
    EXPECT_EQ(result.out, "file,Author\r\n" + path + ",Ann\r\n") << name;
  }
  // set takes the alternative names too: LastModifiedBy for Last saved by and CreateDate for
  // Created.
  CliResult set = RunCli({"set", path, "LastModifiedBy", "Eve", "CreateDate", "2020-01-02T03:04:05Z", "Company", "X"});
  ASSERT_EQ(set.exitCode, 0) << set.err;
  nlohmann::json fields = ShowJson(path);
  EXPECT_EQ(fields["Last saved by"], "Eve");
  EXPECT_EQ(fields["Created"], "2020-01-02T03:04:05Z");
  EXPECT_EQ(fields["Company"], "X");
}

TEST_F(QuilletCliTest, WalksFoldersForWordFilesInOrder) {
  const std::string root = dir_.File("docs");
  std::filesystem::create_directories(std::filesystem::u8path(root + "/sub"));
  std::filesystem::create_directories(std::filesystem::u8path(root + "/empty"));
  // Endings are matched without regard to case: .DOCX and .DOTM count.
  for (const char* name : {"/b.docx", "/a.docx", "/sub/c.DOCX", "/sub/0.docx", "/m.docm", "/t.dotx", "/sub/T.DOTM"})
    ASSERT_TRUE(WriteDocx(root + name, MinimalDocxEntries()));
  ASSERT_TRUE(WriteFileBytes(root + "/readme.txt", "not a document"));
  // old.doc holds a valid package but its name ends in .doc, so the walk leaves it out, like
  // readme.txt.
  ASSERT_TRUE(WriteDocx(root + "/old.doc", MinimalDocxEntries()));

  // --field 0 keeps the output short; exit 0 and empty standard error show skipped files are not
  // problems.
  CliResult result = RunCli({"show", "--json", "-r", "--field", "0", root});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  std::vector<std::string> names;
  for (const nlohmann::json& object : JsonLines(result.out)) {
    std::string file = object["file"];
    EXPECT_EQ(file.rfind(root, 0), 0u) << file;
    // The part after the root and its separator.
    names.push_back(file.substr(root.size() + 1));
  }
#if defined(_WIN32)
  // A byte-wise sort of the relative paths: "m.docm" before "sub\..." before "t.dotx", and within
  // sub '0' before 'T' before 'c', since capitals sort before small letters.
  const std::vector<std::string> expected = {"a.docx",      "b.docx",      "m.docm", "sub\\0.docx",
                                             "sub\\T.DOTM", "sub\\c.DOCX", "t.dotx"};
#else
  // Same order with '/' as separator.
  const std::vector<std::string> expected = {"a.docx",     "b.docx",     "m.docm", "sub/0.docx",
                                             "sub/T.DOTM", "sub/c.DOCX", "t.dotx"};
#endif
  EXPECT_EQ(names, expected);

  // A folder with no documents gives exit 0 and nothing on standard output.
  CliResult empty = RunCli({"show", "-r", root + "/empty"});
  EXPECT_EQ(empty.exitCode, 0);
  EXPECT_EQ(empty.out, "");
}

TEST_F(QuilletCliTest, ManyFilesWithoutATerminalShowNoProgress) {
  // Enough files that progress would be shown if it were shown on a terminal.
  for (int i = 0; i < 25; ++i) ASSERT_TRUE(WriteDocx(dir_.File("d" + std::to_string(i) + ".docx"), ReportDocument()));
  // Standard error here is not a terminal, so it must stay empty.
  CliResult result = RunCli({"show", "--json", "-r", "--field", "Title", dir_.path()});
  ASSERT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(JsonLines(result.out).size(), 25u);
}

TEST_F(QuilletCliTest, ReadsFilesWhoseNamesLeaveTheAnsiCodePage) {
  // A name with letters from several scripts, given as UTF-8 bytes; on Windows no single ANSI code
  // page holds them all.
  const std::string path = dir_.File(
      "\xC3\x9C"
      "ber \xE6\x96\x87\xE6\x9B\xB8 \xCE\xB1.docx");  // Über 文書 α
  ASSERT_TRUE(WriteDocx(path, ReportDocument()));
  nlohmann::json fields = ShowJson(path);
  EXPECT_EQ(fields["Title"], "Quarterly report");
}

#if !defined(_WIN32)
TEST_F(QuilletCliTest, NamesThatAreNotUtf8AreReportedNotShownEmpty) {
  // The wide export cannot carry such a name; a row of empty fields would
  // hide that the document was never read.
  const std::string path = dir_.File("caf\xE9.docx");
  ASSERT_TRUE(WriteDocx(path, ReportDocument()));
  // Reached by walking the folder, so the name comes from the file system, not from the command
  // line.
  CliResult result = RunCli({"show", "-r", dir_.path()});
  // Code 1 and no output at all: no row of empty fields for the unread document.
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "quillet: " + path + ": the name is not UTF-8, so it cannot be passed to the plug-in\n" +
                            "quillet: 0 documents shown, 1 could not be read: " + path + "\n");
}
#endif

/// Reads RFC 4180 text: records ended by CRLF, cells split at commas,
/// quoted cells with doubled quotes and any character inside. False on
/// anything else (a bare LF or a quote inside an unquoted cell).
bool ParseCsv(const std::string& text, std::vector<std::vector<std::string>>* records) {
  // Cells of the record being read, and the cell being read.
  std::vector<std::string> record;
  std::string cell;
  size_t i = 0;
  while (i < text.size()) {
    // A quote is allowed only as the first character of a cell.
    if (text[i] == '"') {
      if (!cell.empty()) return false;
      // Inside quotes every character belongs to the cell, commas and line breaks included; ""
      // stands for one quote and a single quote ends the cell.
      for (++i;; ++i) {
        // Text that ends inside a quoted cell is malformed.
        if (i >= text.size()) return false;
        if (text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            cell += '"';
            ++i;
          } else {
            ++i;
            break;
          }
        } else {
          cell += text[i];
        }
      }
    }
    // Each record must end with CRLF, so the text ending here, right after a closing quote, is
    // refused.
    if (i >= text.size()) return false;
    // A comma ends the cell and starts the next one of the same record.
    if (text[i] == ',') {
      record.push_back(cell);
      cell.clear();
      ++i;
    } else if (text.compare(i, 2, "\r\n") == 0) {
      record.push_back(cell);
      cell.clear();
      records->push_back(record);
      record.clear();
      i += 2;
    } else if (text[i] == '"' || text[i] == '\r' || text[i] == '\n') {
      return false;
    } else {
      cell += text[i++];
    }
  }
  // True only when the text ended right after a CRLF: "a,\"b\"\"c\"\r\n" gives the record {a, b"c}
  // and true, "a,b" gives false, and "" gives true with no records.
  return record.empty() && cell.empty();
}

/// A JSON value of `quillet show --json` as the CSV cell for it.
std::string CellFromJson(const nlohmann::json& value) {
  // Null becomes an empty cell, as the empty Subject in the quoting test below.
  if (value.is_null()) return "";
  if (value.is_string()) return value.get<std::string>();
  // Booleans as the words true and false.
  if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
  // Numbers and anything else as JSON text: 7 gives "7".
  return value.dump();
}

// CSV holds what JSON holds, row by row and column by column, for every
// document of the corpus.
TEST_F(QuilletCliTest, CsvHoldsWhatJsonHolds) {
  const std::string corpus = CorpusDir();
  // The test needs the corpus; without it the test is skipped, not failed.
  if (!CorpusFolderExists(corpus)) GTEST_SKIP() << "no corpus at '" << corpus << "'";
  CliResult json = RunCli({"show", "--json", "-r", corpus});
  // CSV with its own line ends, so CRLF can be checked by ParseCsv.
  CliResult csv = RunCli({"show", "--csv", "-r", corpus}, "", u"", {"", {}, true});
  EXPECT_EQ(csv.exitCode, json.exitCode);
  // Only the CSV run keeps line ends as written, so carriage returns are dropped from its standard
  // error before comparing.
  EXPECT_EQ(ReplaceAll(csv.err, "\r", ""), json.err);
  std::vector<std::vector<std::string>> records;
  // A parse failure prints the first 2000 characters.
  ASSERT_TRUE(ParseCsv(csv.out, &records)) << csv.out.substr(0, 2000);
  std::vector<nlohmann::json> objects = JsonLines(json.out);
  // More than 100 documents, so the comparison covers enough values.
  ASSERT_GT(objects.size(), 100u);
  // One header row, then one row per JSON object in the same order.
  ASSERT_EQ(records.size(), objects.size() + 1);
  const std::vector<std::string>& header = records[0];
  // 35 columns: "file" and the 34 fields; the JSON-only author list is not a column.
  ASSERT_EQ(header.size(), 35u);
  EXPECT_EQ(header[0], "file");
  EXPECT_EQ(header[1], "Title");
  size_t quoted = 0;
  for (size_t d = 0; d < objects.size(); ++d) {
    const std::vector<std::string>& row = records[d + 1];
    ASSERT_EQ(row.size(), header.size()) << d;
    EXPECT_EQ(row[0], objects[d]["file"]);
    for (size_t f = 1; f < header.size(); ++f) {
      // Each column name must be a key of the same document's fields.
      ASSERT_TRUE(objects[d]["fields"].contains(header[f])) << header[f];
      EXPECT_EQ(row[f], CellFromJson(objects[d]["fields"][header[f]])) << row[0] << " " << header[f];
      // Counts cells that needed quoting: a comma, a quote or a line break.
      if (row[f].find_first_of(",\"\n") != std::string::npos) ++quoted;
    }
  }
  // The corpus has values that need quoting, so the quoting was exercised.
  EXPECT_GT(quoted, 0u);
}

// Documents read on several threads come out as read on one: the same
// bytes on both streams and the same exit code, in every output form, for
// the whole corpus and for a folder where unreadable files sit between good
// ones (so the order of the problem lines is checked too).
TEST_F(QuilletCliTest, ThreadsLeaveTheOutputAsWithOne) {
  const std::string corpus = CorpusDir();
  if (!CorpusFolderExists(corpus)) GTEST_SKIP() << "no corpus at '" << corpus << "'";
  // CorpusFiles lists the corpus documents; 12 of them are copied below and a 13th is passed on
  // its own.
  const std::vector<std::string> corpusFiles = CorpusFiles(corpus);
  ASSERT_GT(corpusFiles.size(), 12u);

  const std::string mixed = dir_.File("mixed");
  std::filesystem::create_directories(std::filesystem::u8path(mixed));
  // The first corpus document's bytes, cut in half for one stray.
  const std::string package = ReadFileBytes(corpusFiles[0]);
  // Strays are named b, d, f, h and j so they sort between the good documents a, c, e, g, i, k...;
  // j-notes.txt is not a Word name, so the walk skips it.
  const std::vector<std::pair<std::string, std::string>> strays = {
      {"b-plain.docx", "this is not a zip archive"},
      {"d-cut.docx", package.substr(0, package.size() / 2)},
      {"f-empty.docx", ""},
      {"h-encrypted.docm", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(4096, '\0')},
      {"j-notes.txt", "not a document, so not walked"},
  };
  // Each stray is written as it is, with no package around it.
  for (const auto& [name, bytes] : strays) ASSERT_TRUE(WriteFileBytes(mixed + "/" + name, bytes));
  // Good documents between and after the strays, so that problems and
  // values must interleave in order.
  const char* goodNames[] = {"a", "c", "e", "g", "i", "k", "l", "m", "n", "o", "p", "q"};
  for (size_t i = 0; i < std::size(goodNames); ++i)
    ASSERT_TRUE(WriteFileBytes(mixed + "/" + goodNames[i] + "-good.docx", ReadFileBytes(corpusFiles[i])));
  // A missing path after the folder adds one more problem line.
  const std::string missing = dir_.File("missing.docx");

  // Four output forms: text, JSON, CSV, and one field in text with --utc.
  const std::vector<std::vector<std::string>> forms = {{}, {"--json"}, {"--csv"}, {"--field", "Title", "--utc"}};
  for (const std::vector<std::string>& form : forms) {
    for (const std::vector<std::string>& paths :
         {std::vector<std::string>{corpus}, std::vector<std::string>{mixed, missing, corpusFiles[1]}}) {
      std::vector<std::string> arguments = {"show", "-r"};
      arguments.insert(arguments.end(), form.begin(), form.end());
      arguments.insert(arguments.end(), paths.begin(), paths.end());
      std::string line;
      for (const std::string& argument : arguments) line += " " + argument;
      SCOPED_TRACE("quillet" + line);
      // Exact line ends for both runs, so the streams are compared byte for byte.
      const RunSetting exact{"", {}, true};
      std::vector<std::string> one = arguments, four = arguments;
      // Both spellings of the option go right after "show", before -r and the paths.
      one.insert(one.begin() + 1, {"-j", "1"});
      four.insert(four.begin() + 1, {"--jobs", "4"});
      CliResult single = RunCli(one, "", u"", exact);
      CliResult threaded = RunCli(four, "", u"", exact);
      EXPECT_EQ(threaded.exitCode, single.exitCode);
      // EXPECT_TRUE prints only this message on failure, not both outputs.
      EXPECT_TRUE(threaded.out == single.out) << "standard output differs";
      EXPECT_EQ(threaded.err, single.err);
      // The comparison means something only if both runs read documents
      // and the mixed folder's problems were met.
      EXPECT_GT(single.out.size(), 100u);
      if (paths.size() > 1) {
        EXPECT_EQ(single.exitCode, 1);
        // Six lines: four strays with Word names (plain, cut, empty, encrypted), the missing path
        // and the summary.
        EXPECT_EQ(Lines(ReplaceAll(single.err, "\r", "")).size(), 6u) << single.err;
      }
    }
  }
  // Without -j the tool uses the cores and still answers the same.
  CliResult chosen = RunCli({"show", "--json", "-r", mixed});
  CliResult single = RunCli({"show", "--json", "-j", "1", "-r", mixed});
  EXPECT_EQ(chosen.exitCode, single.exitCode);
  EXPECT_EQ(chosen.out, single.out);
  EXPECT_EQ(chosen.err, single.err);
}

// Commas, quotes and line breaks are quoted; --field picks the columns;
// CSV and JSON cannot be asked for at once.
TEST_F(QuilletCliTest, CsvQuotesWhatItMustAndTakesFields) {
#if defined(_WIN32)
  // No double quote can stand in a Windows file name or pass the shell.
  const std::string path = dir_.File("report, final.docx"), title = "Sales, north";
  const std::string pathCell = "\"" + path + "\"", titleCell = "\"Sales, north\"";
#else
  // On POSIX path and title hold commas and quotes.
  const std::string path = dir_.File("report, \"final\".docx"), title = "Sales, \"north\"";
  // Each inner quote is doubled and the cell wrapped in quotes: Sales, "north" becomes "Sales,
  // ""north""".
  const std::string pathCell = "\"" + ReplaceAll(path, "\"", "\"\"") + "\"", titleCell = "\"Sales, \"\"north\"\"\"";
#endif
  ASSERT_TRUE(WriteDocx(path, ReportDocument()));
  // The title needing quotes is written first, then shown as CSV.
  ASSERT_EQ(RunCli({"set", path, "Title", title}).exitCode, 0);
  CliResult csv = RunCli({"show", "--csv", "--field", "Title", "--field", "Comments", "--field", "Created", "--field",
                          "Pages", "--field", "Hidden text", "--field", "Subject", path},
                         "", u"", {"", {}, true});
  ASSERT_EQ(csv.exitCode, 0) << csv.err;
  // Columns follow "file" in the order asked; the line break stays inside its quoted cell, Created
  // is UTC, the flag reads false, and the empty Subject leaves nothing after the last comma.
  EXPECT_EQ(csv.out, "file,Title,Comments,Created,Pages,Hidden text,Subject\r\n" + pathCell + "," + titleCell +
                         ",\"First line\nSecond line\",2019-03-05T11:22:33Z,3,false,\r\n");
  // CSV and JSON together are a command-line mistake: code 64 and no output.
  CliResult both = RunCli({"show", "--csv", "--json", path});
  EXPECT_EQ(both.exitCode, 64);
  EXPECT_EQ(both.out, "");
}

// ---------------------------------------------------------------- changes

TEST_F(QuilletCliTest, SetsFieldsOfEachKind) {
  const std::string path = dir_.File("report.docx");
  ASSERT_TRUE(WriteDocx(path, ReportDocument()));
  struct Case {
    std::string field, value, jsonName;
    nlohmann::json expected;
    // Empty printed means standard output is not checked for that case.
    std::string printed;  // the change line after the path, when checked
  };
  // The cases store & and < as given, a leap-day date, a Printed time with an offset read back in
  // UTC (12:00 at +02:00 is 10:00Z), index 13 for Revision number, and choices typed in any case
  // but read back in catalogue spelling.
  const Case cases[] = {
      {"title", "Annual report & <summary>", "Title", "Annual report & <summary>",
       "Title: Quarterly report -> Annual report & <summary>"},
      {"created", "2020-02-29T23:59:58Z", "Created", "2020-02-29T23:59:58Z", ""},
      {"Printed", "2021-06-01T12:00:00+02:00", "Printed", "2021-06-01T10:00:00Z", ""},
      {"13", "4", "Revision number", 4, "Revision number: 7 -> 4"},
      {"track changes mode", "disabled", "Track changes mode", "Disabled", "Track changes mode: Enabled -> Disabled"},
      {"Anonymisation", "date and time", "Anonymisation", "Date and time", "Anonymisation: No -> Date and time"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field + " = " + c.value);
    // Each set runs on the same file, so the changes add up and all are read back below.
    CliResult result = RunCli({"set", path, c.field, c.value});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    if (!c.printed.empty()) {
      // A change line: the path, the field, the old value, "->" and the new one.
      EXPECT_EQ(result.out, path + ": " + c.printed + "\n");
    }
  }
  nlohmann::json fields = ShowJson(path);
  // The values of every case, read back after the last run.
  for (const Case& c : cases) EXPECT_EQ(fields[c.jsonName], c.expected) << c.jsonName;

  // The same value again changes nothing and says so.
  CliResult again = RunCli({"set", path, "Title", "Annual report & <summary>"});
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_EQ(again.out, path + ": Title: Annual report & <summary> (unchanged)\n");
}

#if !defined(_WIN32)
// Time zones as rules, so that no zone database is needed: New York's and
// Berlin's daylight saving time.
const char kNewYork[] = "EST5EDT,M3.2.0,M11.1.0";
// Berlin one hour ahead in winter and two in summer, from the last Sunday of March to the last
// Sunday of October, when clocks go back at 03:00.
const char kBerlin[] = "CET-1CEST,M3.5.0,M10.5.0/3";

// Text output names the offset of every date it shows, --utc shows UTC as
// JSON does; typed dates are read in ISO 8601 and in the colon form, and a
// local time that does not exist or exists twice is refused.
TEST_F(QuilletCliTest, DatesSayTheirZoneAndLocalTimesMustBeUnique) {
  const std::string path = dir_.File("report.docx");
  ASSERT_TRUE(WriteDocx(path, ReportDocument()));
  struct Shown {
    std::string zone;
    std::vector<std::string> options;
    std::string created;
  };
  // The same instant in three zones, each with its offset; with --utc the ISO form, whatever TZ
  // says.
  const Shown shown[] = {
      {kBerlin, {}, "2019-03-05 12:22:33 +01:00"},   {kNewYork, {}, "2019-03-05 06:22:33 -05:00"},
      {"UTC0", {}, "2019-03-05 11:22:33 +00:00"},    {kBerlin, {"--utc"}, "2019-03-05T11:22:33Z"},
      {kNewYork, {"--utc"}, "2019-03-05T11:22:33Z"},
  };
  for (const Shown& c : shown) {
    SCOPED_TRACE(c.zone);
    std::vector<std::string> arguments = {"show", "--field", "Created"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.push_back(path);
    // TZ is set only in the child's environment.
    CliResult result = RunCli(arguments, "", u"", {"", {{"TZ", c.zone}}});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, path + "\n  Created: " + c.created + "\n");
  }

  struct Typed {
    std::string zone, value;
    int code;
    // For a refused value only the start of the message is compared.
    std::string stored;  // the JSON value afterwards, or the start of the message
  };
  // 02:30 on 2019-03-10 in New York and on 2019-03-31 in Berlin fall in the hour the clocks skip.
  const std::string gap = ": this local time does not exist: the clocks skip it";
  // 01:30 on 2019-11-03 in New York and 02:30 on 2019-10-27 in Berlin come twice; an explicit
  // offset picks one: 01:30-05:00 is 06:30Z and 01:30-04:00 is 05:30Z.
  const std::string twice = ": this local time occurs twice, when daylight saving time ends";
  // In New York on March 6 it is still winter time (-5), so 09:00 is 14:00Z; an explicit +01:00
  // wins over the zone, giving 08:00Z; a bare date in Berlin in July is local midnight at +2,
  // hence 22:00Z the day before; a date with mixed separators is refused.
  const Typed typed[] = {
      {kNewYork, "2019:03:06 09:00:00", 0, "2019-03-06T14:00:00Z"},
      {kNewYork, "2019:03:06 09:00:00+01:00", 0, "2019-03-06T08:00:00Z"},
      {kBerlin, "2019:07:06 09:00:00Z", 0, "2019-07-06T09:00:00Z"},
      {kBerlin, "2019:07:06", 0, "2019-07-05T22:00:00Z"},
      {kNewYork, "2019-03-10T03:30:00", 0, "2019-03-10T07:30:00Z"},
      {kNewYork, "2019-03-10T02:30:00", 64, "quillet: 2019-03-10T02:30:00" + gap},
      {kBerlin, "2019-03-31 02:30", 64, "quillet: 2019-03-31 02:30" + gap},
      {"UTC0", "2019-03-10T02:30:00", 0, "2019-03-10T02:30:00Z"},
      {kNewYork, "2019-11-03T01:30:00", 64, "quillet: 2019-11-03T01:30:00" + twice},
      {kBerlin, "2019:10:27 02:30:00", 64, "quillet: 2019:10:27 02:30:00" + twice},
      {kNewYork, "2019-11-03T01:30:00-05:00", 0, "2019-11-03T06:30:00Z"},
      {kNewYork, "2019-11-03T01:30:00-04:00", 0, "2019-11-03T05:30:00Z"},
      {kBerlin, "2019:10:27 02:30:00+01:00", 0, "2019-10-27T01:30:00Z"},
      {kNewYork, "2019:03-06 09:00:00", 64, "quillet: 2019:03-06 09:00:00: not a date"},
      {kNewYork, "2019:03:06T09:00:00 +01:00", 64, "quillet: 2019:03:06T09:00:00 +01:00: not a date"},
  };
  // Every case writes Printed in the same file, so a refused value must leave its bytes as they
  // were.
  for (const Typed& c : typed) {
    SCOPED_TRACE(c.zone + " " + c.value);
    const std::string before = ReadFileBytes(path);
    CliResult result = RunCli({"set", path, "Printed", c.value}, "", u"", {"", {{"TZ", c.zone}}});
    EXPECT_EQ(result.exitCode, c.code) << result.err;
    // An accepted value is read back as UTC.
    if (c.code == 0) {
      EXPECT_EQ(ShowJson(path)["Printed"], c.stored);
    } else {
      EXPECT_EQ(result.err.rfind(c.stored, 0), 0u) << result.err;
      EXPECT_EQ(ReadFileBytes(path), before);
    }
  }
}

// A text is emptied with "" or --clear; a date cannot be emptied through the
// plug-in, and the tool says so instead of writing some other date.
TEST_F(QuilletCliTest, ClearingEmptiesTextsAndExplainsDates) {
  const std::string path = dir_.File("report.docx");
  ASSERT_TRUE(WriteDocx(path, ReportDocument()));
  // --clear empties a text field, which then reads back as null.
  CliResult title = RunCli({"set", path, "Title", "--clear"});
  EXPECT_EQ(title.exitCode, 0) << title.err;
  EXPECT_TRUE(ShowJson(path)["Title"].is_null());

  // Taken after the Title was cleared; none of the refused runs below may change the file.
  const std::string before = ReadFileBytes(path);
  // An empty value and --clear are both refused for a date, with code 64 and the same message.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"set", path, "Created", ""}, {"set", path, "Created", "--clear"}}) {
    CliResult date = RunCli(arguments);
    EXPECT_EQ(date.exitCode, 64);
    EXPECT_EQ(date.err, "quillet: " + path +
                            ": Created: a date cannot be removed (the plug-in only writes dates); the document is "
                            "unchanged\n");
  }
  // A value and --clear together are refused.
  CliResult both = RunCli({"set", path, "Title", "x", "--clear"});
  EXPECT_EQ(both.exitCode, 64);
  EXPECT_EQ(both.err, "quillet: set: --clear takes no value (see 'quillet set --help')\n");
  EXPECT_EQ(ReadFileBytes(path), before);
  // The creation date is still the one the fixture wrote.
  EXPECT_EQ(ShowJson(path)["Created"], "2019-03-05T11:22:33Z");
}
#endif

// What quillet says is what happened: a value already there is not written
// again (bytes, time and inode stay), and a new password is reported even
// though the kind of protection stays.
TEST_F(QuilletCliTest, SaysUnchangedOnlyWhenNothingWasWritten) {
  const std::string path = dir_.File("report.docx");
  ASSERT_TRUE(WriteDocx(path, ReportDocument()));
  // Time stamps of a rewrite within the same tick would hide it.
  std::filesystem::last_write_time(
      std::filesystem::u8path(path),
      std::filesystem::last_write_time(std::filesystem::u8path(path)) - std::chrono::hours(1));
  struct Case {
    std::vector<std::string> arguments;
    std::string out;
  };
  // Each value equals the one held: Created is given in UTC but reported in local time, an empty
  // Subject is reported as "(empty)", and "No protection" goes through the protect command.
  const Case same[] = {
      {{"set", path, "Title", "Quarterly report"}, "Title: Quarterly report (unchanged)"},
      {{"set", path, "track changes mode", "enabled"}, "Track changes mode: Enabled (unchanged)"},
      {{"set", path, "Created", "2019-03-05T11:22:33Z"}, "Created: " + LocalText(kCreated) + " (unchanged)"},
      {{"set", path, "Revision number", "7"}, "Revision number: 7 (unchanged)"},
      {{"set", path, "Subject", ""}, "Subject: (empty) (unchanged)"},
      {{"set", path, "Anonymisation", "No"}, "Anonymisation: No (unchanged)"},
      {{"protect", path, "No protection"}, "Document protection: No protection (unchanged)"},
  };
  // Taken once; every run in the loop must leave both as they were.
  const std::string bytes = ReadFileBytes(path), identity = FileIdentity(path);
  for (const Case& c : same) {
    SCOPED_TRACE(c.out);
    CliResult result = RunCli(c.arguments);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, path + ": " + c.out + "\n");
    EXPECT_TRUE(ReadFileBytes(path) == bytes);
    EXPECT_EQ(FileIdentity(path), identity);
  }

  // The password comes on standard input, ended by a newline.
  CliResult protect = RunCli({"protect", path, "read-only"}, "first\n");
  ASSERT_EQ(protect.exitCode, 0) << protect.err;
  EXPECT_EQ(protect.out, path + ": Document protection: No protection -> Read-only\n");
  const std::string protectedBytes = ReadFileBytes(path);
  // A new password for the same kind is reported as replaced, and the bytes change.
  CliResult newPassword = RunCli({"protect", path, "read-only"}, "second\n");
  ASSERT_EQ(newPassword.exitCode, 0) << newPassword.err;
  EXPECT_EQ(newPassword.out, path + ": Document protection: Read-only (password replaced)\n");
  EXPECT_TRUE(ReadFileBytes(path) != protectedBytes);
  // The same password is stored anew with a fresh salt: replaced, not
  // "unchanged", since the file did change.
  const std::string secondBytes = ReadFileBytes(path);
  CliResult samePassword = RunCli({"protect", path, "read-only"}, "second\n");
  ASSERT_EQ(samePassword.exitCode, 0) << samePassword.err;
  EXPECT_EQ(samePassword.out, path + ": Document protection: Read-only (password replaced)\n");
  EXPECT_TRUE(ReadFileBytes(path) != secondBytes);
}

TEST_F(QuilletCliTest, RefusedChangesSayWhyAndLeaveTheFile) {
  const std::string path = dir_.File("report.docx");
  ASSERT_TRUE(WriteDocx(path, ReportDocument()));
  const std::string broken = dir_.File("broken.docx");
  ASSERT_TRUE(WriteFileBytes(broken, "this is not a zip archive"));
  const std::string readOnly = dir_.File("read-only.docx");
  ASSERT_TRUE(WriteDocx(readOnly, ReportDocument()));
  // Owner read only, so a write must fail.
  std::filesystem::permissions(std::filesystem::u8path(readOnly), std::filesystem::perms::owner_read);
  // Packages whose relationships name a part a change needs, which they
  // lack: the plug-in makes a missing part, but not beside a relationship
  // that names another.
  const std::string bare = dir_.File("bare.docx");
  // The package relationships name the main document and both property parts.
  const std::string relationships =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
      "Target=\"word/document.xml\"/>"
      "<Relationship Id=\"rId2\" "
      "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" "
      "Target=\"docProps/core.xml\"/>"
      "<Relationship Id=\"rId3\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties\" "
      "Target=\"docProps/app.xml\"/></Relationships>";
  // The document relationships name a settings part.
  const std::string documentRelationships =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings\" "
      "Target=\"settings.xml\"/></Relationships>";
  ASSERT_TRUE(WriteDocx(
      bare, DocxWith({{"_rels/.rels", relationships}, {"word/_rels/document.xml.rels", documentRelationships}})));
  // A package with a core part whose main document entry is then removed.
  FixtureEntries entries = DocxWith({{"docProps/core.xml", CoreXml("<dc:title>t</dc:title>")}});
  entries.erase(std::remove_if(entries.begin(), entries.end(),
                               [](const auto& entry) { return entry.first == "word/document.xml"; }),
                entries.end());
  const std::string noMain = dir_.File("no-main.docx");
  ASSERT_TRUE(WriteDocx(noMain, entries));
  // The bytes the refused runs must leave.
  const std::string before = ReadFileBytes(path);
  const std::string readOnlyBefore = ReadFileBytes(readOnly);
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  // Values that fail to parse (12abc, 2^32, 2019-02-30) name only the value; values that parse but
  // are refused name the path and the field; -4 and -1 are numbers, but out of range.
  const Case cases[] = {
      {{"set", path, "Pages", "4"}, "quillet: " + path + ": Pages: this field cannot be changed"},
      {{"set", path, "Auto update styles", "Sometimes"},
       "quillet: " + path + ": Auto update styles: not one of the choices: \"Yes\", \"No\""},
      {{"set", path, "Revision number", "12abc"}, "quillet: 12abc: not a whole number"},
      {{"set", path, "Revision number", "4294967296"}, "quillet: 4294967296: not a whole number"},
      {{"set", path, "Revision number", "-4"},
       "quillet: " + path + ": Revision number: the value is out of range for this field"},
      {{"set", path, "Total editing time", "-1"},
       "quillet: " + path + ": Total editing time: the value is out of range for this field"},
      {{"set", path, "Created", "2019-02-30"}, "quillet: 2019-02-30: not a date"},
      {{"set", path, "Colour", "red"}, "quillet: Colour: no such field (see 'quillet fields')"},
      {{"set", path, "Document protection", "Read-only"}, "quillet: Document protection: use 'quillet protect"},
      {{"set", dir_.File("missing.docx"), "Title", "x"}, "quillet: " + dir_.File("missing.docx") + ": no such file"},
      {{"set", broken, "Title", "x"},
       "quillet: " + broken + ": Title: the file could not be changed; it is left as it was (not a ZIP package)"},
      {{"set", readOnly, "Title", "x"},
       "quillet: " + readOnly + ": Title: the file could not be changed; it is left as it was (the file is read-only)"},
      {{"set", bare, "Title", "x"},
       "quillet: " + bare +
           ": Title: the file could not be changed; it is left as it was (the package has no docProps/core.xml, "
           "which its relationships name)"},
      {{"set", bare, "Company", "x"},
       "quillet: " + bare +
           ": Company: the file could not be changed; it is left as it was (the package has no docProps/app.xml, "
           "which its relationships name)"},
      {{"set", bare, "Track changes mode", "enabled"},
       "quillet: " + bare +
           ": Track changes mode: the file could not be changed; it is left as it was (the package has no "
           "word/settings.xml, which its relationships name)"},
      {{"set", noMain, "Title", "x"},
       "quillet: " + noMain +
           ": Title: the file could not be changed; it is left as it was (the package has no word/document.xml)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[2] + " " + c.arguments[3]);
    CliResult result = RunCli(c.arguments);
    // Only a failure is required here; the exact codes are checked in the exit code table test.
    EXPECT_NE(result.exitCode, 0);
    EXPECT_EQ(result.out, "");
    ASSERT_EQ(Lines(result.err).size(), 1u) << result.err;
    // Only the start is fixed; the protect hint goes on past it.
    EXPECT_EQ(result.err.rfind(c.error, 0), 0u) << result.err;
  }
  // The refused runs left each file as it was.
  EXPECT_EQ(ReadFileBytes(path), before);
  EXPECT_EQ(ReadFileBytes(broken), "this is not a zip archive");
  EXPECT_EQ(ReadFileBytes(readOnly), readOnlyBefore);
  // The read-only file is made writable again.
  std::filesystem::permissions(std::filesystem::u8path(readOnly), std::filesystem::perms::owner_all);
}

TEST_F(QuilletCliTest, FindsPartsWhereTheRelationshipsPutThem) {
  // Core properties where the .NET packaging API keeps them, the main
  // document at another name and no extended properties part at all.
  const std::string core = "package/services/metadata/core-properties/0c9d2e.psmdcp";
  const std::string path = dir_.File("packaged.docx");
  FixtureEntries entries = MinimalDocxEntries();
  // Entry 1 gets relationships with absolute targets: the main document at /text/main.xml and the
  // core part above; no extended properties part is named.
  entries[1].second =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"R1\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
      "Target=\"/text/main.xml\"/><Relationship Id=\"R2\" "
      "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" "
      "Target=\"/" +
      core + "\"/></Relationships>";
  // Entry 2 is renamed to the main document's new name.
  entries[2].first = "text/main.xml";
  // The core part added where the relationship points.
  entries.emplace_back(core, CoreXml("<dc:creator>Jane Q. Doe</dc:creator>"));
  ASSERT_TRUE(WriteDocx(path, entries));

  CliResult shown = RunCli({"show", path});
  ASSERT_EQ(shown.exitCode, 0) << shown.err;
  // The author is found only by following the relationship.
  EXPECT_NE(shown.out.find("Jane Q. Doe"), std::string::npos) << shown.out;

  // Company lives in the extended properties, which the package lacks; the change is reported from
  // "(empty)", so the part is made.
  CliResult company = RunCli({"set", path, "Company", "Initech"});
  ASSERT_EQ(company.exitCode, 0) << company.err;
  EXPECT_NE(company.out.find("Company: (empty) -> Initech"), std::string::npos) << company.out;
  CliResult author = RunCli({"set", path, "Author", "New"});
  ASSERT_EQ(author.exitCode, 0) << author.err;
  EXPECT_NE(author.out.find("Author: Jane Q. Doe -> New"), std::string::npos) << author.out;
  std::string text;
  // The core part is updated where it is, not created at docProps/core.xml.
  ASSERT_TRUE(ReadPackageEntry(path, core.c_str(), &text));
  EXPECT_NE(text.find("<dc:creator>New</dc:creator>"), std::string::npos) << text;
  // The new extended properties part is at docProps/app.xml.
  EXPECT_TRUE(ReadPackageEntry(path, "docProps/app.xml", &text));
}

TEST_F(QuilletCliTest, ProtectsWithAPasswordFromStandardInput) {
  const std::string path = dir_.File("report.docx");
  ASSERT_TRUE(WriteDocx(path, ReportDocument()));
  const std::string password = "s3cret-Pa55";

  // The password is read from standard input up to the newline.
  CliResult protect = RunCli({"protect", path, "read-only"}, password + "\n");
  ASSERT_EQ(protect.exitCode, 0) << protect.err;
  EXPECT_EQ(protect.out, path + ": Document protection: No protection -> Read-only\n");
  // The password is printed nowhere and is not in the file as plain bytes.
  EXPECT_EQ(protect.out.find(password), std::string::npos);
  EXPECT_EQ(ReadFileBytes(path).find(password), std::string::npos);

  // Removing protection needs no password; no input is given.
  CliResult remove = RunCli({"protect", path, "No protection"});
  ASSERT_EQ(remove.exitCode, 0) << remove.err;
  EXPECT_EQ(ShowJson(path)["Document protection"], "No protection");

  const std::string before = ReadFileBytes(path);
  // A kind that needs a password with empty standard input: code 64.
  CliResult noPassword = RunCli({"protect", path, "Comments"});
  EXPECT_EQ(noPassword.exitCode, 64);
  EXPECT_NE(noPassword.err.find("no password on standard input"), std::string::npos) << noPassword.err;
  // The plug-in takes the password as a C string: a NUL would cut it short,
  // or at the start protect the document without any password.
  for (const std::string& withNul : {std::string("\0abc\n", 5), std::string("sec\0ret\n", 8)}) {
    // A NUL at the start or in the middle is refused before anything is written.
    CliResult refused = RunCli({"protect", path, "Read-only"}, withNul);
    EXPECT_EQ(refused.exitCode, 64);
    EXPECT_EQ(refused.err,
              "quillet: the password holds a NUL character, which cannot be stored; nothing was changed\n");
  }
  // An unknown kind is refused even with a password given.
  CliResult unknownKind = RunCli({"protect", path, "Top secret"}, password + "\n");
  EXPECT_EQ(unknownKind.exitCode, 64);
  EXPECT_EQ(unknownKind.err.rfind("quillet: Top secret: no such kind of protection", 0), 0u) << unknownKind.err;
  // None of the refused runs changed the file.
  EXPECT_EQ(ReadFileBytes(path), before);
}

TEST_F(QuilletCliTest, RenamesAuthorsOfTrackedChanges) {
  const std::string path = dir_.File("report.docx");
  ASSERT_TRUE(WriteDocx(path, ReportDocument()));

  // The bar in the new name is kept as written, and the authors are sorted again: "Bob,
  // Carol|Ann".
  CliResult one = RunCli({"rename-author", path, "Alice", "Carol|Ann"});
  ASSERT_EQ(one.exitCode, 0) << one.err;
  EXPECT_EQ(one.out, path + ": Tracked changes authors: Alice, Bob -> Bob, Carol|Ann\n");

  // --all gives every author the new name, so one name is left.
  CliResult all = RunCli({"rename-author", path, "--all", "Editor"});
  ASSERT_EQ(all.exitCode, 0) << all.err;
  EXPECT_EQ(ShowJson(path)["Tracked changes authors"], "Editor");

  // An empty old name would mean every author to the plug-in.
  const std::string before = ReadFileBytes(path);
  // An empty old name is refused with code 64, and the message points to --all.
  CliResult empty = RunCli({"rename-author", path, "", "Nobody"});
  EXPECT_EQ(empty.exitCode, 64);
  EXPECT_NE(empty.err.find("--all"), std::string::npos) << empty.err;
  EXPECT_EQ(ReadFileBytes(path), before);
}

// Characters no XML document can hold, and bytes that are not UTF-8, are
// refused before the plug-in is asked: never written raw, never replaced.
TEST_F(QuilletCliTest, ValuesADocumentCannotHoldAreRefused) {
  const std::string path = dir_.File("report.docx");
  ASSERT_TRUE(WriteDocx(path, ReportDocument()));
  const std::string before = ReadFileBytes(path);
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
    // Standard input of a case, empty unless given.
    std::string input = "";
  };
  const std::string subject = "quillet: " + path + ": ";
  // Control characters other than tab, LF and CR, and U+FFFE and U+FFFF, are refused with the code
  // point named; a UTF-8 error names its byte offset from 0: "pw\xFF" gives 2.
  std::vector<Case> cases = {
      {{"set", path, "Title", "x\x01y"}, subject + "Title: U+0001 cannot be stored in a document"},
      {{"set", path, "Last saved by", "\x1F"}, subject + "Last saved by: U+001F cannot be stored in a document"},
      {{"rename-author", path, "--all", "E\x0B"},
       "quillet: the new author name: U+000B cannot be stored in a document"},
      {{"set", path, "Title", "x\xEF\xBF\xBFy"}, subject + "Title: U+FFFF cannot be stored in a document"},
      {{"set", path, "Company", "\xEF\xBF\xBE"}, subject + "Company: U+FFFE cannot be stored in a document"},
      {{"rename-author", path, "Alice", "Eve\xEF\xBF\xBF"},
       "quillet: the new author name: U+FFFF cannot be stored in a document"},
      {{"protect", path, "Read-only\xEF\xBF\xBF"},
       "quillet: the kind of protection: U+FFFF cannot be stored in a document",
       "pw\n"},
      // The password is never stored, but replaced bytes would make it one
      // nobody can type.
      {{"protect", path, "Read-only"},
       "quillet: the password: not valid UTF-8 (byte offset 2); nothing was changed",
       "pw\xFF\n"},
  };
#if !defined(_WIN32)
  // A POSIX argument is bytes as typed; a Windows command line is UTF-16
  // and cannot carry bytes that are not UTF-8.
  const std::vector<Case> posixOnly = {
      {{"set", path, "Title", "caf\xE9"}, subject + "Title: not valid UTF-8 (byte offset 3)"},
      {{"set", path, "Keywords", "\xED\xA0\x80"},
       subject + "Keywords: U+D800 (an unpaired surrogate) cannot be stored in a document"},
      {{"rename-author", path, "Al\xC0\xAFice", "Eve"},
       "quillet: the old author name: not valid UTF-8 (byte offset 2)"},
  };
  // The POSIX cases run in the same loop.
  cases.insert(cases.end(), posixOnly.begin(), posixOnly.end());
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    // Each case's input goes to standard input.
    CliResult result = RunCli(c.arguments, c.input);
    EXPECT_EQ(result.exitCode, 64);
    EXPECT_EQ(result.out, "");
    // Exactly one error line, and nothing written to standard output.
    EXPECT_EQ(result.err, c.error + "\n");
  }
#if defined(_WIN32)
  // A Windows command line is UTF-16 and can carry an unpaired surrogate;
  // it is named, not passed on as U+FFFD.
  CliResult surrogate = RunCli({"set", path, "Title"}, "", std::u16string(u"x") + char16_t(0xD800) + u"y");
  EXPECT_EQ(surrogate.exitCode, 64);
  EXPECT_EQ(surrogate.err, subject + "Title: U+D800 (an unpaired surrogate) cannot be stored in a document\n");
#endif
  // No refused run changed the file.
  EXPECT_EQ(ReadFileBytes(path), before);

#if !defined(_WIN32)
  // Tab, LF and CR are characters a document holds; each comes back as given
  // (a line break cannot travel through the Windows shell).
  CliResult lines = RunCli({"set", path, "Comments", "one\r\ntwo\tthree\rfour"});
  ASSERT_EQ(lines.exitCode, 0) << lines.err;
  // Each comes back as given, line ends untranslated.
  EXPECT_EQ(ShowJson(path)["Comments"], "one\r\ntwo\tthree\rfour");
#endif
}

// Comment authors are renamed as well, but no field shows them: the tool
// reads the file to learn whether the document changed.
TEST_F(QuilletCliTest, RenamingOnlyACommentAuthorIsReportedAsAChange) {
  const std::string path = dir_.File("comments.docx");
  // The only tracked change is Bob's; the comments part holds one comment by Alice.
  ASSERT_TRUE(WriteDocx(
      path, DocxWith({{"word/document.xml",
                       DocumentXml("<w:p><w:ins w:id=\"1\" w:author=\"Bob\"><w:r><w:t>x</w:t></w:r></w:ins></w:p>")},
                      {"word/comments.xml",
                       "<w:comments xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                       "<w:comment w:id=\"0\" w:author=\"Alice\"><w:p/></w:comment></w:comments>"}})));
  const std::string before = ReadFileBytes(path);
  // The name is found only in the comments part.
  CliResult renamed = RunCli({"rename-author", path, "Alice", "Carol"});
  ASSERT_EQ(renamed.exitCode, 0) << renamed.err;
  // Exit 0 and a line that reports the rename, while the tracked changes authors stay the same.
  EXPECT_EQ(renamed.out,
            path + ": Alice -> Carol in comments or the list of people; Tracked changes authors: Bob (none renamed)\n");
  // The file did change.
  EXPECT_NE(ReadFileBytes(path), before);
  std::string comments;
  ASSERT_TRUE(ReadPackageEntry(path, "word/comments.xml", &comments));
  EXPECT_NE(comments.find("w:author=\"Carol\""), std::string::npos) << comments;

  // Nobody of that name is left: nothing changes, and it says so as a
  // failure, since the name was most likely misspelt.
  const std::string after = ReadFileBytes(path);
  CliResult again = RunCli({"rename-author", path, "Alice", "Carol"});
  // No author of that name left: code 1, nothing on standard output, and the file untouched.
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_EQ(again.out, "");
  EXPECT_EQ(again.err, "quillet: " + path +
                           ": no author named Alice in tracked changes or comments (Tracked changes authors: Bob); "
                           "the document is unchanged\n");
  EXPECT_EQ(ReadFileBytes(path), after);
}

TEST_F(QuilletCliTest, RenamesAnAuthorWhoseNameHoldsABar) {
  const std::string path = dir_.File("bar.docx");
  ASSERT_TRUE(WriteDocx(
      path, DocxWith({{"word/document.xml", DocumentXml("<w:p><w:ins w:id=\"1\" w:author=\"A|B\"><w:r><w:t>x</w:t>"
                                                        "</w:r></w:ins><w:ins w:id=\"2\" w:author=\"Bob\"><w:r>"
                                                        "<w:t>y</w:t></w:r></w:ins></w:p>")}})));
  // The bar in the old name is matched as written, and the other author is left alone.
  CliResult result = RunCli({"rename-author", path, "A|B", "Ann"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(ShowJson(path)["Tracked changes authors"], "Ann, Bob");
}

// One table of exit codes: 0 success, 1 a file could not be read or
// changed, 2 the plug-in could not be loaded, 64 a mistake on the command
// line. Each mistake is named, and leaves the document as it was.
TEST_F(QuilletCliTest, EveryPathEndsWithTheCodeOfItsTable) {
  const std::string path = dir_.File("report.docx");
  ASSERT_TRUE(WriteDocx(path, ReportDocument()));
  const std::string missing = dir_.File("missing.docx");
  const std::string before = ReadFileBytes(path);
  struct Case {
    std::vector<std::string> arguments;
    int code;
    std::string error;  // the start of standard error
    // Standard error lines expected; most cases give one.
    size_t lines = 1;   // of standard error
  };
  const std::string subject = "quillet: " + path + ": ";
  // An unknown command is named before the plug-in is loaded (64, not 2, with a missing library);
  // -j 0, -j -2 and "many" are refused; a folder without -r or a missing file for show adds a
  // summary line; set with a folder adds "nothing was changed".
  const Case cases[] = {
      {{"shwo", path},
       64,
       "quillet: 'shwo' is not a command (one of: fields, show, set, protect, rename-author, inspect, scrub; see "
       "'quillet "
       "--help')\n"},
      {{"--plugin", dir_.File("Missing.wdx"), "shwo"}, 64, "quillet: 'shwo' is not a command"},
      {{"--bogus", "show", path}, 64, "quillet: "},
      {{"show"}, 64, "quillet: show: "},
      {{"show", "--bogus", path}, 64, "quillet: show: "},
      {{"show", "--field", "Bogus", path}, 64, "quillet: Bogus: no such field (see 'quillet fields')\n"},
      {{"show", "-j", "0", path}, 64, "quillet: show: "},
      {{"show", "--jobs", "many", path}, 64, "quillet: show: "},
      {{"show", "-j", "-2", path}, 64, "quillet: show: "},
      {{"show", dir_.path()}, 64, "quillet: " + dir_.path() + ": is a folder (use -r for the documents in it)\n", 2},
      {{"set", path, "Bogus", "x"}, 64, "quillet: Bogus: no such field (see 'quillet fields')\n"},
      {{"set", path, "Title"}, 64, "quillet: set: "},
      {{"set", path, "Created", "2019-02-30"}, 64, "quillet: 2019-02-30: not a date"},
      {{"set", path, "Created", "yesterday"}, 64, "quillet: yesterday: not a date"},
      {{"set", path, "Track changes mode", "disabeld"},
       64,
       subject + "Track changes mode: not one of the choices: \"Enabled\", \"Disabled\"\n"},
      {{"set", path, "Hidden text", "maybe"}, 64, "quillet: "},
      {{"set", path, "Document protection", "Read-only"}, 64, "quillet: Document protection: use 'quillet protect"},
      {{"set", path, "Pages", "4"}, 64, subject + "Pages: this field cannot be changed\n"},
      {{"set", path, "Revision number", "seven"}, 64, "quillet: seven: not a whole number\n"},
      {{"set", path, "Revision number", "-4"}, 64, subject + "Revision number: the value is out of range"},
      {{"protect", path, "disabeld"}, 64, "quillet: disabeld: no such kind of protection"},
      {{"protect", path, "Read-only"}, 64, "quillet: no password on standard input"},
      {{"rename-author", path, "", "Eve"}, 64, "quillet: the old author name is empty"},
      {{"rename-author", path, "Alice", ""}, 64, "quillet: the new author name is empty"},
      {{"rename-author", path, "Alice"},
       64,
       "quillet: rename-author takes the documents, then the old and the new name"},
      {{"rename-author", "--all", path}, 64, "quillet: rename-author --all takes the documents and the new name"},
      {{"protect", path}, 64, "quillet: protect takes the documents, then the kind of protection"},
      {{"set", path, "Title", "x", "--clear"}, 64, "quillet: set: --clear takes no value"},
      {{"scrub", path, "--author", ""}, 64, "quillet: scrub: the author name is empty"},
      {{"scrub", path, "--author", "A\tB"}, 64, "quillet: A\tB: an author name cannot hold tabs or line breaks"},
      {{"set", path, dir_.path(), "Title", "x"},
       64,
       "quillet: " + dir_.path() + ": is a folder (use -r for the documents in it)\nquillet: nothing was changed\n",
       2},
      {{"set", missing, "Title", "x"}, 1, "quillet: " + missing + ": no such file\n"},
      {{"show", missing}, 1, "quillet: " + missing + ": no such file\n", 2},
      {{"--plugin", dir_.File("Missing.wdx"), "show", path},
       2,
       "quillet: " + dir_.File("Missing.wdx") + ": cannot load the plug-in library: "},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& argument : c.arguments) line += " " + argument;
    SCOPED_TRACE("quillet" + line);
    CliResult result = RunCli(c.arguments);
    // Standard error is printed when the code differs.
    EXPECT_EQ(result.exitCode, c.code) << result.err;
    // No case prints to standard output.
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.rfind(c.error, 0), 0u) << result.err;
    EXPECT_EQ(Lines(result.err).size(), c.lines) << result.err;
  }
  // No case changed the document.
  EXPECT_EQ(ReadFileBytes(path), before);

  // A bare quillet prints its usage to standard error; asked for, the usage
  // goes to standard output with success.
  CliResult bare = RunCli({});
  EXPECT_EQ(bare.exitCode, 64);
  EXPECT_EQ(bare.out, "");
  EXPECT_NE(bare.err.find("Usage: quillet"), std::string::npos) << bare.err;
  EXPECT_NE(bare.err.find("rename-author"), std::string::npos) << bare.err;
  // Help asked for, for the tool or a command, with --help or -h.
  for (const std::vector<std::string>& help :
       {std::vector<std::string>{"--help"}, {"show", "--help"}, {"set", "-h"}, {"rename-author", "--help"}}) {
    CliResult asked = RunCli(help);
    EXPECT_EQ(asked.exitCode, 0) << help[0];
    EXPECT_EQ(asked.err, "");
    EXPECT_NE(asked.out.find("Usage: quillet"), std::string::npos) << asked.out;
  }
  // Each edit command comes with an example of its use on many documents.
  CliResult help = RunCli({"--help"});
  // The tool's help shows each edit command used on many documents, a dry run and CSV output.
  for (const char* example : {"quillet set -r ", "quillet protect -r ", "quillet rename-author -r ", "quillet scrub ",
                              "--dry-run", "quillet show --csv "})
    EXPECT_NE(help.out.find(example), std::string::npos) << example;
  // The reading threads are named where the show command is explained.
  CliResult showHelp = RunCli({"show", "--help"});
  // The option for reading threads appears in the show help.
  EXPECT_NE(showHelp.out.find("-j,--jobs"), std::string::npos) << showHelp.out;
}

#if defined(_WIN32)
// In a console window quillet writes UTF-16, so names outside the console's
// code page show as they are (not as the bytes of their UTF-8 form). The
// test gives the tool a console of its own, in a code page that lacks those
// letters, and reads back what the console shows.
TEST_F(QuilletCliTest, AConsoleShowsNamesOutsideItsCodePage) {
  // A name with German and Greek letters, given as UTF-8 bytes.
  const std::string name =
      "Gr\xC3\xBC\xC3\x9F"
      "e \xCE\x96\xCF\x89\xCE\xAE.docx";  // Grüße Ζωή.docx
  const std::string path = dir_.File(name);
  ASSERT_TRUE(WriteDocx(path, ReportDocument()));

  // The process leaves any console it has, so AllocConsole makes a new one for this test.
  FreeConsole();
  if (!AllocConsole()) GTEST_SKIP() << "no console can be had here";
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  // CONOUT$ opens the new console's screen buffer; the inheritable handle lets the child write to
  // it.
  HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                              OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(screen, INVALID_HANDLE_VALUE);
  // The code page set for the new console; the comment above says it lacks the name's letters.
  SetConsoleOutputCP(850);
  // 300 columns, so the path and the value each fit on one row; rows are read and joined with
  // newlines below.
  SetConsoleScreenBufferSize(screen, COORD{300, 200});

  // Program and document path are quoted, since the path holds spaces.
  std::u16string command = U16("\"" + QuilletPath() + "\" show --field Title \"" + path + "\"");
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // STARTF_USESTDHANDLES makes the child use the three handles given.
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = screen;
  startup.hStdError = screen;
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into its command line, so it gets a writable, terminated copy.
  std::vector<wchar_t> line(command.begin(), command.end());
  line.push_back(L'\0');
  // Handles are inherited (TRUE), so the screen handle reaches the child.
  ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process));
  // Waits up to 60 seconds for the child.
  WaitForSingleObject(process.hProcess, 60000);
  // 99 stays if the exit code cannot be read.
  DWORD exitCode = 99;
  GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);

  CONSOLE_SCREEN_BUFFER_INFO info{};
  ASSERT_TRUE(GetConsoleScreenBufferInfo(screen, &info));
  std::u16string shown;
  // Rows 0 through the cursor's row hold what was written.
  for (SHORT row = 0; row <= info.dwCursorPosition.Y; ++row) {
    std::vector<wchar_t> cells(static_cast<size_t>(info.dwSize.X));
    DWORD read = 0;
    ReadConsoleOutputCharacterW(screen, cells.data(), static_cast<DWORD>(cells.size()), COORD{0, row}, &read);
    // Only the characters read go into the row; trailing spaces are then cut and the row is ended
    // with a newline.
    std::u16string text(cells.begin(), cells.begin() + read);
    while (!text.empty() && text.back() == u' ') text.pop_back();
    shown += text + u"\n";
  }
  CloseHandle(screen);
  FreeConsole();
  EXPECT_EQ(exitCode, 0u);
  // The whole name on one row, ended by a newline, shows it was written as UTF-16.
  EXPECT_NE(shown.find(U16(path) + u"\n"), std::u16string::npos) << Utf16ForMessage(shown);
  EXPECT_NE(shown.find(u"Title: Quarterly report"), std::u16string::npos) << Utf16ForMessage(shown);
}
#endif

TEST_F(QuilletCliTest, UsageErrorsDoNotTouchTheLibrary) {
  // No arguments: a usage error, code 64.
  CliResult none = RunCli({});
  EXPECT_EQ(none.exitCode, 64);
  // A missing library and no documents: the usage error comes first, code 64 and not 2.
  CliResult noPaths = RunCli({"--plugin", dir_.File("Missing.wdx"), "show"});
  EXPECT_EQ(noPaths.exitCode, 64);
  // The message does not mention the library, since it was never loaded.
  EXPECT_EQ(noPaths.err.find("cannot load"), std::string::npos) << noPaths.err;
}

}  // namespace

TEST_F(QuilletCliTest, SetsSeveralFieldsInOneRewriteOrNone) {
  const std::string a = dir_.File("a.docx"), b = dir_.File("b.docx");
  ASSERT_TRUE(WriteDocx(a, ReportDocument()));
  ASSERT_TRUE(WriteDocx(b, ReportDocument()));

  // Dry run: said, nothing written.
  const std::string before = ReadFileBytes(a);
  // --dry-run reports every change on one line, "; " between them, and writes nothing.
  CliResult dry = RunCli({"set", "--dry-run", a, "Title", "New", "Company", "Example Ltd"});
  ASSERT_EQ(dry.exitCode, 0) << dry.err;
  EXPECT_EQ(dry.out, a + ": Title: Quarterly report -> New; Company: (empty) -> Example Ltd (dry run: not written)\n");
  EXPECT_EQ(ReadFileBytes(a), before);

  // One refused change leaves every field as it was.
  CliResult refused = RunCli({"set", a, "Title", "New", "Pages", "9"});
  EXPECT_EQ(refused.exitCode, 64);
  EXPECT_EQ(refused.err, "quillet: " + a + ": Pages: this field cannot be changed; none of the fields was changed\n");
  EXPECT_EQ(ReadFileBytes(a), before);

  // Two documents, "--" between them and the pairs, a field already held.
  CliResult both = RunCli({"set", a, b, "--", "Title", "Quarterly report", "Company", "X", "Manager", "Y"});
  ASSERT_EQ(both.exitCode, 0) << both.err;
  EXPECT_EQ(both.out, a + ": Title: Quarterly report (unchanged); Company: (empty) -> X; Manager: (empty) -> Y\n" + b +
                          ": Title: Quarterly report (unchanged); Company: (empty) -> X; Manager: (empty) -> Y\n" +
                          "2 changed, 0 unchanged, 0 failed\n");
  // Both documents got both new values.
  for (const std::string& path : {a, b}) {
    nlohmann::json fields = ShowJson(path);
    EXPECT_EQ(fields["Company"], "X");
    EXPECT_EQ(fields["Manager"], "Y");
  }
  // Only values already held: each is reported unchanged on the same line.
  CliResult again = RunCli({"set", a, "Company", "X", "Manager", "Y"});
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(again.out, a + ": Company: X (unchanged); Manager: Y (unchanged)\n");

  struct Mistake {
    std::vector<std::string> arguments;
    std::string error;
  } mistakes[] = {
      {{"set", a, "--", "Title", "x", "Company"},
       "quillet: set: takes the documents, then \"--\", then FIELD VALUE pairs (see 'quillet set --help')\n"},
      {{"set", a, "Title", "x", "Title", "y"}, "quillet: Title: named twice; give each field one value\n"},
      {{"set", a, "Title", "x", "Company"}, "quillet: set: Company has no value (see 'quillet set --help')\n"},
  };
  // Each gives code 64, no output and exactly that message.
  for (const Mistake& m : mistakes) {
    CliResult result = RunCli(m.arguments);
    EXPECT_EQ(result.exitCode, 64);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, m.error);
  }
}

TEST_F(QuilletCliTest, SnakeKeysAndTheJsonLineTheHelpShows) {
  const std::string path = dir_.File("report.docx");
  ASSERT_TRUE(WriteDocx(path, ReportDocument()));
  // The help text holds a sample JSON line.
  CliResult help = RunCli({"show", "--help"});
  ASSERT_EQ(help.exitCode, 0);
  // The line the help shows is what quillet prints for this document.
  CliResult line = RunCli({"show", "--json-keys=snake", "--field", "Title", "--field", "Author", "--field",
                           "Last saved by", "--field", "Created", "--field", "Revision number", path});
  ASSERT_EQ(line.exitCode, 0) << line.err;
  // The sample appears in the help indented by two spaces, with the path shown as report.docx.
  EXPECT_NE(help.out.find("  " + ReplaceAll(line.out, path, "report.docx")), std::string::npos) << line.out;

  // The value can also follow as a separate argument.
  nlohmann::json all = JsonLines(RunCli({"show", "--json-keys", "snake", path}).out).at(0)["fields"];
  // Snake keys: "last_saved_by" is null for the empty field.
  EXPECT_EQ(all["last_saved_by"], nullptr);
  EXPECT_EQ(all["tracked_changes_authors_list"], nlohmann::json({"Alice", "Bob"}));
  // Same number of keys as with the catalogue names.
  EXPECT_EQ(all.size(), ShowJson(path).size());
  // Each key holds only small ASCII letters and underscores.
  for (const auto& [key, value] : all.items())
    EXPECT_EQ(key.find_first_not_of("abcdefghijklmnopqrstuvwxyz_"), std::string::npos) << key;

  // "names" gives the catalogue names, as without the option.
  CliResult names = RunCli({"show", "--json-keys=names", "--field", "2", path});
  EXPECT_EQ(JsonLines(names.out).at(0)["fields"]["Author"], "Ann");
  // An unknown key style is refused with code 64 and no output.
  CliResult wrong = RunCli({"show", "--json-keys=camel", path});
  EXPECT_EQ(wrong.exitCode, 64);
  EXPECT_EQ(wrong.out, "");
}

TEST_F(QuilletCliTest, EachCommandHelpsWithItsOwnExamples) {
  // Each command's help has its own examples.
  for (const char* command : {"fields", "show", "set", "protect", "rename-author", "inspect", "scrub"}) {
    CliResult help = RunCli({command, "--help"});
    ASSERT_EQ(help.exitCode, 0) << command;
    const size_t examples = help.out.find("Examples:\n");
    ASSERT_NE(examples, std::string::npos) << command;
    // Every example is of this command.
    for (const std::string& line : Lines(help.out.substr(examples + 10))) {
      // The examples end at the first line that does not start with "  quillet ".
      if (line.rfind("  quillet ", 0) != 0) break;
      // A space is added so an example that is just the command name matches too.
      EXPECT_EQ((line + " ").rfind(std::string("  quillet ") + command + " ", 0), 0u) << command << ": " << line;
    }
  }
  CliResult show = RunCli({"show", "--help"});
  // The jobs option shows its value as N, and the help wording avoids "UINT" and ".docx files".
  EXPECT_NE(show.out.find("-j,--jobs N "), std::string::npos) << show.out;
  EXPECT_EQ(show.out.find("UINT"), std::string::npos) << show.out;
  EXPECT_EQ(show.out.find(".docx files"), std::string::npos) << show.out;
}

TEST_F(QuilletCliTest, SaysWhenNothingIsFoundAndWhenASwitchHasAPathGlued) {
  const std::string empty = dir_.File("empty");
  std::filesystem::create_directory(empty);
  // A folder with no documents, walked with -r.
  CliResult none = RunCli({"show", "-r", empty});
  EXPECT_EQ(none.exitCode, 0);
  EXPECT_EQ(none.out, "");
  // Exit 0 and no output, but one line on standard error says nothing was found.
  EXPECT_EQ(none.err, "quillet: 0 documents found\n");

  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  } cases[] = {
      {{"show", "-rf.docx"},
       "quillet: '-rf.docx': -r takes no value; put a space before 'f.docx' (quillet show -r f.docx)\n"},
      {{"set", "-rletters", "Title", "x"},
       "quillet: '-rletters': -r takes no value; put a space before 'letters' (quillet set -r letters)\n"},
      {{"show", "-draft.docx"},
       "quillet: '-draft.docx' is no option (see 'quillet show --help'); a document whose name begins with a dash is "
       "named as ./-draft.docx\n"},
  };
  // Each case gives code 64 and only that message.
  for (const Case& c : cases) {
    CliResult result = RunCli(c.arguments);
    EXPECT_EQ(result.exitCode, 64);
    EXPECT_EQ(result.err, c.error);
  }
  // A value glued to the option that takes one stays allowed.
  const std::string path = dir_.File("a.docx");
  ASSERT_TRUE(WriteDocx(path, ReportDocument()));
  // A value glued to -j is allowed.
  EXPECT_EQ(RunCli({"show", "-j1", "--field", "Title", path}).exitCode, 0);
  // -r and -j1 may be combined in one argument.
  EXPECT_EQ(RunCli({"show", "-rj1", "--field", "Title", path}).exitCode, 0);
}
