// quillet set --from: a table as show --csv or show --json writes it, and as
// spreadsheet programs write it back, applied to the documents it names.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/cli_runner.h"
#include "support/docx_fixture.h"

namespace {

// The title is the document's own file name, so a test can tell a changed title from an untouched
// one against fixed values such as Old Ltd and the 2019 creation date.
FixtureEntries Letter(const std::string& title) {
  return DocxWith({
      {"docProps/core.xml",
       CoreXml("<dc:title>" + title +
               "</dc:title><dc:creator>Ann</dc:creator>"
               "<dcterms:created xsi:type=\"dcterms:W3CDTF\">2019-03-05T11:22:33Z</dcterms:created>")},
      {"docProps/app.xml", AppXml("<Pages>3</Pages><Company>Old Ltd</Company>")},
  });
}

// Returns a null JSON value when show reports other than exactly one object, so a failed show
// fails the comparisons instead of indexing past the end.
nlohmann::json Fields(const std::string& path) {
  CliResult result = RunCli({"show", "--json", path});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  std::vector<nlohmann::json> objects = JsonLines(result.out);
  return objects.size() == 1 ? objects[0]["fields"] : nlohmann::json();
}

class SetFromTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"a.docx", "b.docx"}) ASSERT_TRUE(WriteDocx(dir_.File(name), Letter(name)));
    a_ = dir_.File("a.docx");
    b_ = dir_.File("b.docx");
  }
  // Each call overwrites the same table file, then runs set --from on it with any extra options
  // after the file.
  CliResult Apply(const std::string& table, std::vector<std::string> options = {}) {
    WriteFileBytes(dir_.File("table"), table);
    std::vector<std::string> arguments = {"set", "--from", dir_.File("table")};
    arguments.insert(arguments.end(), options.begin(), options.end());
    return RunCli(arguments);
  }
  TempDir dir_;
  std::string a_, b_;
};

TEST_F(SetFromTableTest, ReadsTheFormsSpreadsheetsWrite) {
  struct Case {
    const char* name;
    std::string table;
    std::string title, company, comments, created;
  } cases[] = {
      {"CRLF with a byte order mark",
       "\xEF\xBB\xBF"
       "file,Title,Company\r\n{a},T1,C1\r\n",
       "T1", "C1", "", ""},
      {"LF, no last line end", "file,Title,Company\n{a},T2,C2", "T2", "C2", "", ""},
      {"quoted cells", "\"file\",\"Title\",\"Company\"\r\n\"{a}\",\"T, \"\"3\"\"\",\"C3\"\r\n", "T, \"3\"", "C3", "",
       ""},
      {"reordered columns, one missing", "Company,file\r\nC4,{a}\r\n", "a.docx", "C4", "", ""},
      {"a cell with a line break", "file,Comments\r\n{a},\"one\r\ntwo\"\r\n", "a.docx", "Old Ltd", "one\r\ntwo", ""},
      {"a date in ISO 8601", "file,Created\r\n{a},2020-01-02T03:04:05Z\r\n", "a.docx", "Old Ltd", "",
       "2020-01-02T03:04:05Z"},
      {"a date as exiftool writes it, with a zone", "file,CreateDate\r\n{a},2021:06:07 08:09:10Z\r\n", "a.docx",
       "Old Ltd", "", "2021-06-07T08:09:10Z"},
  };
  // The document is rewritten before each case, so every case starts from the Letter values and no
  // change carries into the next case.
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteDocx(a_, Letter("a.docx")));
    // The {a} placeholder becomes a_, the path the file column is matched on.
    CliResult result = Apply(ReplaceAll(c.table, "{a}", a_));
    EXPECT_EQ(result.exitCode, 0) << c.name << ": " << result.err;
    nlohmann::json fields = Fields(a_);
    EXPECT_EQ(fields["Title"], c.title) << c.name;
    EXPECT_EQ(fields["Company"], c.company) << c.name;
    // An empty expected Comments leaves that field unchecked; only the line-break case gives one.
    if (!c.comments.empty()) {
      EXPECT_EQ(fields["Comments"], c.comments) << c.name;
    }
    // An empty expected date means Created keeps the Letter value; the exiftool form 2021:06:07
    // 08:09:10Z must come back as 2021-06-07T08:09:10Z.
    EXPECT_EQ(fields["Created"], c.created.empty() ? "2019-03-05T11:22:33Z" : c.created) << c.name;
  }
}

TEST_F(SetFromTableTest, ExportChangeOneCellImportChangesExactlyThatField) {
  // Exports both documents as the table a user would edit, then keeps a's fields and b's bytes to
  // compare with after the import.
  CliResult exported = RunCli({"show", "--csv", a_, b_});
  ASSERT_EQ(exported.exitCode, 0) << exported.err;
  const nlohmann::json before = Fields(a_);
  const std::string untouched = ReadFileBytes(b_);

  // Nothing differs: nothing is written.
  CliResult same = Apply(exported.out);
  ASSERT_EQ(same.exitCode, 0) << same.err;
  EXPECT_EQ(same.out, a_ + ": nothing to change (unchanged)\n" + b_ +
                          ": nothing to change (unchanged)\n0 changed, 2 unchanged, 0 failed\n");

  // In a's exported row the Title cell a.docx follows the path, so this changes exactly one cell;
  // the ASSERT_NE checks that the pattern matched at all.
  std::string edited = ReplaceAll(exported.out, a_ + ",a.docx,", a_ + ",New title,");
  ASSERT_NE(edited, exported.out);
  CliResult dry = Apply(edited, {"--dry-run"});
  ASSERT_EQ(dry.exitCode, 0) << dry.err;
  EXPECT_EQ(dry.out, a_ + ": Title: a.docx -> New title (dry run: not written)\n" + b_ +
                         ": nothing to change (unchanged)\n1 would change, 1 unchanged, 0 failed; nothing was written "
                         "(dry run)\n");
  EXPECT_EQ(Fields(a_), before);

  CliResult applied = Apply(edited);
  ASSERT_EQ(applied.exitCode, 0) << applied.err;
  nlohmann::json after = Fields(a_);
  nlohmann::json expected = before;
  expected["Title"] = "New title";
  // The rewrite itself may move the saved time; nothing else differs.
  after.erase("Modified");
  expected.erase("Modified");
  EXPECT_EQ(after, expected);
  // b's row is unchanged, so b is not rewritten: its bytes stay identical, not merely its fields.
  EXPECT_EQ(ReadFileBytes(b_), untouched);

  // The same from show --json, with either kind of key.
  for (const char* keys : {"names", "snake"}) {
    CliResult json = RunCli({"show", std::string("--json-keys=") + keys, a_});
    ASSERT_EQ(json.exitCode, 0);
    // Default keys are field names (Title) and snake keys are lower case (title); matching the key
    // together with the current title hits only the Title value.
    const std::string key = keys[0] == 'n' ? "\"Title\"" : "\"title\"";
    const std::string title = Fields(a_)["Title"];
    CliResult fromJson = Apply(ReplaceAll(json.out, key + ":\"" + title + "\"", key + ":\"From " + keys + "\""));
    ASSERT_EQ(fromJson.exitCode, 0) << fromJson.err;
    EXPECT_EQ(Fields(a_)["Title"], std::string("From ") + keys);
  }
}

TEST_F(SetFromTableTest, ExcelDialectOfPythonsCsvModule) {
  // A missing python3 or csv module skips the test instead of failing it.
  if (std::system("python3 -c 'import csv' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
  CliResult exported = RunCli({"show", "--csv", a_, b_});
  ASSERT_EQ(exported.exitCode, 0) << exported.err;
  WriteFileBytes(dir_.File("in.csv"), exported.out);
  // Read and written back as a spreadsheet program would, with one cell
  // changed: Company of the second row.
  const std::string script =
      "import csv,sys\n"
      "rows=list(csv.reader(open(sys.argv[1],newline='',encoding='utf-8-sig')))\n"
      "rows[2][rows[0].index('Company')]='New, \"quoted\" Ltd'\n"
      "csv.writer(open(sys.argv[2],'w',newline='',encoding='utf-8-sig'),dialect='excel').writerows(rows)\n";
  // rows[0] is the header and rows[2] is b's row; the new value holds a comma and quotes, so the
  // excel dialect must quote the cell and double the inner quotes.
  WriteFileBytes(dir_.File("edit.py"), script);
  ASSERT_EQ(
      std::system(("python3 " + dir_.File("edit.py") + " " + dir_.File("in.csv") + " " + dir_.File("out.csv")).c_str()),
      0);
  // a's row comes back as it was written, so a must not be rewritten.
  const std::string untouched = ReadFileBytes(a_);
  CliResult result = RunCli({"set", "--from", dir_.File("out.csv")});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // The second output line is b's report; a's comes first.
  EXPECT_EQ(Lines(result.out)[1], b_ + ": Company: Old Ltd -> New, \"quoted\" Ltd");
  EXPECT_EQ(ReadFileBytes(a_), untouched);
}

TEST_F(SetFromTableTest, ReportsWhatCannotBeAppliedAndAppliesTheRest) {
  const std::string gone = dir_.File("gone.docx");
  struct Case {
    const char* name;
    std::string table;
    int exitCode;
    std::string err;
  } cases[] = {
      {"a file that no longer exists", "file,Title\r\n{gone},X\r\n{a},Applied\r\n", 1,
       "quillet: {gone}: no such file\n"},
      {"a column that cannot be changed", "file,Pages,Title\r\n{a},9,Not applied\r\n", 1,
       "quillet: {a}: Pages cannot be changed here (the document holds 3, the table 9); nothing was changed\n"},
      {"an empty date", "file,Created,Title\r\n{a},,Not applied\r\n", 1,
       "quillet: {a}: Created cannot be emptied (the document holds 2019-03-05T11:22:33Z); nothing was changed\n"},
      {"an unknown column", "file,Titel\r\n{a},x\r\n", 64,
       "quillet: Titel: no such field; did you mean Title? (see 'quillet fields')\nquillet: {table}: a column "
       "names no field; nothing was changed\n"},
      {"no file column", "Title\r\nx\r\n", 64, "quillet: {table}: no \"file\" column; nothing was changed\n"},
      {"one document named twice", "file,Title\r\n{a},Not applied\r\n{dir}/./a.docx,Not applied\r\n", 64,
       "quillet: {table}: {dir}/./a.docx has two rows; nothing was changed\n"},
      {"a value that is no date", "file,Title,Created\r\n{a},Not applied,soon\r\n", 64,
       "quillet: soon: not a date (for example 2019-03-05, 2019-03-05T11:22:33, 2019-03-05T11:22:33Z, "
       "2019-03-05T11:22:33+01:00 or 2019:03:05 11:22:33)\nquillet: nothing was changed\n"},
  };
  // Each case starts from a fresh a.docx; fill swaps every placeholder for its real path in both
  // the table and the expected message.
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteDocx(a_, Letter("a.docx")));
    const auto fill = [&](std::string text) {
      text = ReplaceAll(ReplaceAll(ReplaceAll(text, "{a}", a_), "{gone}", gone), "{table}", dir_.File("table"));
      return ReplaceAll(text, "{dir}", dir_.path());
    };
    CliResult result = Apply(fill(c.table));
    EXPECT_EQ(result.exitCode, c.exitCode) << c.name;
    // Any UTC in the error is dropped before comparing, so the expected messages are written
    // without it.
    EXPECT_EQ(ReplaceAll(result.err, "UTC", ""), fill(c.err)) << c.name;
    // Only the missing-file case, exit 1 with gone in the message, applies its other row. For
    // example, the Pages case also exits 1 but names no gone, so the title stays a.docx.
    EXPECT_EQ(Fields(a_)["Title"], c.exitCode == 1 && c.err.find("gone") != std::string::npos ? "Applied" : "a.docx")
        << c.name;
  }

  // One document under two names: the batch changes a file once, so the
  // table is refused rather than one of its rows dropped.
  const std::string link = dir_.File("link.docx");
  // A hard link gives one file two paths; where the file system refuses the link, this check is
  // skipped.
  std::error_code ec;
  std::filesystem::create_hard_link(std::filesystem::u8path(a_), std::filesystem::u8path(link), ec);
  if (!ec) {
    CliResult twice =
        Apply(ReplaceAll(ReplaceAll("file,Title\r\n{a},One\r\n{link},Two\r\n", "{a}", a_), "{link}", link));
    EXPECT_EQ(twice.exitCode, 64);
    EXPECT_EQ(twice.err, "quillet: " + dir_.File("table") + ": " + link + " and " + a_ +
                             " are the same file; nothing was changed\n");
    // The refused table leaves the title from neither row.
    EXPECT_EQ(Fields(a_)["Title"], "a.docx");
  }

  // An empty text cell empties the field.
  CliResult cleared = Apply(ReplaceAll("file,Company\r\n{a},\r\n", "{a}", a_));
  ASSERT_EQ(cleared.exitCode, 0) << cleared.err;
  EXPECT_EQ(Fields(a_)["Company"], nullptr);
}

}  // namespace
