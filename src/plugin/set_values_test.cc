// QuilletSetValuesW: several changes of one document, all written by one
// rewrite or none written, each decoded as ContentSetValueW decodes it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/document_cache.h"
#include "analysis/field_evaluation.h"
#include "contract/exports.h"
#include "host/debug_log.h"
#include "package/package_reader.h"
#include "plugin/field_catalogue.h"
#include "plugin/stop_flag.h"
#include "support/cli_runner.h"
#include "support/docx_fixture.h"
#include "support/host_test_support.h"
#include "support/injected_file_faults.h"
#include "support/package_entry_bytes.h"

namespace {

namespace fs = std::filesystem;

// comments.xml is written out whole rather than through a helper, so it must declare the w prefix
// itself; this is the namespace the other helpers' parts use for it.
const char kWordNamespace[] = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// Every part the field changes reach, each holding something to change.
FixtureEntries PersonalDocument() {
  // Each part holds a value some case alters or keeps: title, creator, last editor and revision in
  // core.xml, a manager and a company in app.xml, settings whose zoom and proofState frame where
  // new elements land, one tracked insertion by Bob and one comment by Alice.
  return DocxWith({
      {"docProps/core.xml", CoreXml("<dc:title>Plan</dc:title><dc:creator>Ann</dc:creator>"
                                    "<cp:lastModifiedBy>Ben</cp:lastModifiedBy><cp:revision>3</cp:revision>")},
      {"docProps/app.xml", AppXml("<Manager>Mona</Manager><Company>Example Ltd</Company>")},
      {"word/settings.xml", SettingsXml("<w:zoom w:percent=\"100\"/><w:proofState w:spelling=\"clean\"/>")},
      {"word/document.xml", DocumentXml("<w:p><w:ins w:id=\"1\" w:author=\"Bob\"><w:r><w:t>new</w:t></w:r></w:ins>"
                                        "</w:p>")},
      {"word/comments.xml", std::string("<w:comments xmlns:w=\"") + kWordNamespace +
                                "\"><w:comment w:id=\"0\" w:author=\"Alice\"><w:p/></w:comment></w:comments>"},
  });
}

/// One change as a test states it; the value lives here, the record points
/// into it.
struct Change {
  // Field index as ContentSetValueW takes it.
  int field;
  // Selects which member Value() hands out: ft_stringw gives text, ft_multiplechoice gives choice,
  // any other type gives number.
  int type;
  std::u16string text;
  std::string choice;
  int32_t number = 0;
  // When set, Value() returns nullptr whatever the type, to present a change without a value.
  bool null = false;

  // The pointer points into this object, so the Change must stay where it is, neither moved nor
  // its vector resized, while a record holds it. An empty text still yields a pointer to its
  // terminating zero, not null.
  void* Value() {
    if (null) return nullptr;
    if (type == ft_stringw) return &text[0];
    if (type == ft_multiplechoice) return &choice[0];
    return &number;
  }
};

// Text(f, u"") asks for an empty field, which differs from Null(f, ft_stringw), a change with no
// value at all.
Change Text(int field, const std::u16string& text) { return {field, ft_stringw, text, "", 0, false}; }
Change Choice(int field, const std::string& choice) { return {field, ft_multiplechoice, u"", choice, 0, false}; }
Change Number(int field, int32_t number) { return {field, ft_numeric_32, u"", "", number, false}; }
// Only the type matters here, since Value() returns nullptr before looking at it.
Change Null(int field, int type) { return {field, type, u"", "", 0, true}; }

// Marks what the call never touched.
constexpr int kUntouched = 12345;

// The two trailing members start as kUntouched, so a test can tell which records the call filled
// in. Each fieldValue points into *changes, which must outlive the records and stay unresized.
std::vector<QuilletFieldChange> Records(std::vector<Change>* changes) {
  std::vector<QuilletFieldChange> records;
  for (Change& change : *changes) {
    records.push_back({change.field, 0, change.type, change.Value(), kUntouched, kUntouched});
  }
  return records;
}

// The per-change codes the call left, in array order.
std::vector<int> Results(const std::vector<QuilletFieldChange>& records) {
  std::vector<int> results;
  for (const QuilletFieldChange& record : records) results.push_back(record.result);
  return results;
}

// The per-change flags that say whether a change's text went into the rewrite; these are still
// kUntouched for records the call never reached.
std::vector<int> Written(const std::vector<QuilletFieldChange>& records) {
  std::vector<int> written;
  for (const QuilletFieldChange& record : records) written.push_back(record.written);
  return written;
}

/// Every entry of a package, by name, with its bytes.
std::vector<std::pair<std::string, std::string>> Contents(const std::string& path) {
  std::vector<std::pair<std::string, std::string>> contents;
  for (const std::string& name : ListEntries(path)) {
    std::string bytes;
    EXPECT_TRUE(ReadPackageEntry(path, name.c_str(), &bytes)) << name;
    contents.emplace_back(name, bytes);
  }
  return contents;
}

class SetValuesTest : public ::testing::Test {
 protected:
  // Cache and fault state are cleared so that nothing from an earlier test reaches this one.
  // Clearing the faults last also restarts the step counts, so they count only this test's calls.
  void SetUp() override {
    ClearDocumentCache();
    path_ = dir_.File("doc.docx");
    ASSERT_TRUE(WriteDocx(path_, PersonalDocument()));
    Age(path_);
    ClearFileFaults();
  }
  void TearDown() override {
    ClearFileFaults();
    ClearDocumentCache();
  }

  // Flags default to 0, the only value the call accepts.
  int Apply(std::vector<QuilletFieldChange>* records, int flags = 0) {
    return QuilletSetValuesW(U16(path_).c_str(), records->data(), static_cast<int>(records->size()), flags);
  }
  std::string Part(const char* entry) {
    std::string text;
    EXPECT_TRUE(ReadPackageEntry(path_, entry, &text)) << entry;
    return text;
  }
  // Backdates the file, so that a replacement shows in its time even where
  // the identity has no inode.
  static void Age(const std::string& path) {
    const fs::path file = fs::u8path(path);
    // Backdating by two days makes a rewrite within the same second still show a newer time.
    fs::last_write_time(file, fs::last_write_time(file) - std::chrono::hours(48));
  }

  TempDir dir_;
  TempDir logDir_;
  // Built from logDir_, so it must stay declared after logDir_, because members are initialised in
  // declaration order.
  host_test::ScopedLogFolder log_{logDir_.path()};
  std::string path_;
};

// Each set of changes makes one rewrite under one lock, and the document
// ends as the same changes made one by one through ContentSetValueW leave
// it: the same decoding, and later changes built on the texts of earlier
// ones.
TEST_F(SetValuesTest, SeveralChangesEndAsOneByOneInOneRewrite) {
  // written holds 1 where a change's text goes into the rewrite and 0 where the part already held
  // it, as in the last case, where the third title change finds "Second" already staged.
  struct Case {
    const char* name;
    std::vector<Change> changes;
    std::vector<int> written;
    std::vector<std::pair<const char*, std::string>> shown;  // part, text it must hold
  };
  std::vector<Case> cases = {
      {"several properties of one part",
       {Text(FIELD_TITLE, u"New plan"), Text(FIELD_AUTHOR, u""), Text(FIELD_LAST_SAVED_BY, u""),
        Number(FIELD_REVISION_NUMBER, 9)},
       {1, 1, 1, 1},
       {{"docProps/core.xml",
         "<dc:title>New plan</dc:title><dc:creator></dc:creator><cp:lastModifiedBy></cp:lastModifiedBy>"
         "<cp:revision>9</cp:revision>"}}},
      {"fields of three parts",
       {Text(FIELD_COMPANY, u""), Choice(FIELD_ANONYMISATION, "Personal information"), Text(FIELD_TITLE, u"T"),
        Text(FIELD_MANAGER, u""), Choice(FIELD_TRACK_CHANGES_ENABLED_DISABLED, "Enabled")},
       {1, 1, 1, 1, 1},
       {{"docProps/app.xml", "<Manager></Manager><Company></Company>"},
        {"docProps/core.xml", "<dc:title>T</dc:title>"},
        {"word/settings.xml",
         "<w:zoom w:percent=\"100\"/><w:removePersonalInformation w:val=\"true\"/>"
         "<w:trackRevisions w:val=\"true\"/><w:proofState"}}},
      {"a protection and properties",
       {Text(FIELD_DOCUMENT_PROTECTION, u"Read-only|"), Text(FIELD_AUTHOR, u""),
        Choice(FIELD_AUTO_UPDATE_STYLES, "Yes")},
       {1, 1, 1},
       {{"word/settings.xml",
         "<w:linkStyles w:val=\"true\"/><w:documentProtection w:edit=\"readOnly\" w:enforcement=\"1\"/>"},
        {"docProps/core.xml", "<dc:creator></dc:creator>"}}},
      {"renaming and emptying the author",
       {Text(FIELD_TRACKED_CHANGES_AUTHORS, u"ALL\tRedacted"), Text(FIELD_AUTHOR, u"")},
       {1, 1},
       {{"word/document.xml", "w:author=\"Redacted\""},
        {"word/comments.xml", "w:author=\"Redacted\""},
        {"docProps/core.xml", "<dc:creator></dc:creator>"}}},
      {"two changes of one element, and one that finds the first's text",
       {Text(FIELD_TITLE, u"First"), Text(FIELD_TITLE, u"Second"), Text(FIELD_TITLE, u"Second"),
        Text(FIELD_TRACKED_CHANGES_AUTHORS, u"Bob|Carl"), Text(FIELD_TRACKED_CHANGES_AUTHORS, u"Carl|Dora")},
       {1, 1, 0, 1, 1},
       {{"docProps/core.xml", "<dc:title>Second</dc:title>"}, {"word/document.xml", "w:author=\"Dora\""}}},
  };
  // Each case starts from a fresh, backdated document, because the case before it rewrote path_.
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same changes one by one, on a copy.
    const std::string oneByOne = dir_.File("one-by-one.docx");
    ASSERT_TRUE(WriteDocx(oneByOne, PersonalDocument()));
    for (Change& change : c.changes) {
      ASSERT_EQ(ContentSetValueW(U16(oneByOne).c_str(), change.field, 0, change.type, change.Value(), 0),
                ft_setsuccess);
    }

    // The copy is made first, so the step counts cleared below cover only the batch call.
    ASSERT_TRUE(WriteDocx(path_, PersonalDocument()));
    Age(path_);
    const std::string identity = FileIdentity(path_);
    ClearFileFaults();
    std::vector<QuilletFieldChange> records = Records(&c.changes);
    ASSERT_EQ(Apply(&records), ft_setsuccess);
    EXPECT_EQ(Results(records), std::vector<int>(records.size(), ft_setsuccess));
    EXPECT_EQ(Written(records), c.written);
    // One lock and one replacement for the whole batch, however many parts the changes reach.
    EXPECT_EQ(FileStepCount(FileStep::kLock), 1);
    EXPECT_EQ(FileStepCount(FileStep::kReplace), 1);
    EXPECT_NE(FileIdentity(path_), identity);
    // No temporary file is left beside the document.
    EXPECT_EQ(FolderEntries(dir_.path()), (std::vector<std::string>{"doc.docx", "one-by-one.docx"}));
    for (const auto& [part, text] : c.shown) EXPECT_NE(Part(part).find(text), std::string::npos) << Part(part);
    // The strongest check: the batch leaves exactly what the ContentSetValueW calls left, in every
    // entry.
    EXPECT_EQ(Contents(path_), Contents(oneByOne));
  }
}

// A change the plug-in refuses keeps every other change of the call out
// of the document: nothing is written, the call answers what
// ContentSetValueW answers the refused change, and each change says how it
// fared.
TEST_F(SetValuesTest, ARefusedChangeKeepsEveryChangeOut) {
  struct Case {
    const char* name;
    Change refused;
    int result;
  };
  // Each case is refused for a different reason: no route, a bad value, or a value outside the
  // field's choices. Each case's call answers with the code ContentSetValueW gives that change.
  std::vector<Case> cases = {
      {"a field without a route", Text(FIELD_TEMPLATE, u"x"), ft_notsupported},
      {"the host's end-of-batch notice", Text(-1, u"x"), ft_notsupported},
      {"a date without a value", Null(FIELD_CREATED, ft_datetime), ft_fieldempty},
      {"a negative count", Number(FIELD_REVISION_NUMBER, -1), ft_fieldempty},
      {"a character no document holds", Text(FIELD_SUBJECT, u"a\u0001"), ft_fileerror},
      {"an unknown protection", Text(FIELD_DOCUMENT_PROTECTION, u"read-only|pw"), ft_fileerror},
      {"a renaming without a new name", Text(FIELD_TRACKED_CHANGES_AUTHORS, u"Bob|"), ft_fieldempty},
      {"a choice the field lacks", Choice(FIELD_ANONYMISATION, "Maybe"), ft_fieldempty},
  };
  // One baseline serves every case, since none may alter the document.
  const std::string bytes = ReadFileBytes(path_), identity = FileIdentity(path_);
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The refused change sits third, after changes to core.xml and settings.xml and before a
    // renaming. The others still decode and report ft_setsuccess, but none of them is written.
    std::vector<Change> changes = {Text(FIELD_TITLE, u"Changed"), Choice(FIELD_ANONYMISATION, "Date and time"),
                                   c.refused, Text(FIELD_TRACKED_CHANGES_AUTHORS, u"ALL\tRedacted")};
    std::vector<QuilletFieldChange> records = Records(&changes);
    ClearFileFaults();
    EXPECT_EQ(Apply(&records), c.result);
    EXPECT_EQ(Results(records), (std::vector<int>{ft_setsuccess, ft_setsuccess, c.result, ft_setsuccess}));
    EXPECT_EQ(Written(records), std::vector<int>(4, 0));
    EXPECT_EQ(FileStepCount(FileStep::kReplace), 0);
    EXPECT_TRUE(ReadFileBytes(path_) == bytes) << "the document changed";
    EXPECT_EQ(FileIdentity(path_), identity);
  }

  // Of several refusals the first one in the array is the call's answer.
  std::vector<Change> changes = {Choice(FIELD_ANONYMISATION, "Maybe"), Text(FIELD_TEMPLATE, u"x")};
  std::vector<QuilletFieldChange> records = Records(&changes);
  EXPECT_EQ(Apply(&records), ft_fieldempty);
  EXPECT_EQ(Results(records), (std::vector<int>{ft_fieldempty, ft_notsupported}));
  EXPECT_TRUE(ReadFileBytes(path_) == bytes) << "the document changed";
}

// The one rewrite failing writes nothing: every change that had a text to
// write says so, a change the document already held does not.
TEST_F(SetValuesTest, AFailedRewriteLeavesTheDocumentAsItWas) {
  const std::string bytes = ReadFileBytes(path_), identity = FileIdentity(path_);
  // Ann is already the creator, so the first change has nothing to write and stays ft_setsuccess
  // even when the rewrite fails; the other three report ft_fileerror.
  std::vector<Change> changes = {Text(FIELD_AUTHOR, u"Ann"), Text(FIELD_COMPANY, u""),
                                 Choice(FIELD_ANONYMISATION, "Personal information"),
                                 Text(FIELD_TRACKED_CHANGES_AUTHORS, u"ALL\tRedacted")};
  std::vector<QuilletFieldChange> records = Records(&changes);
  InjectFileFault(FileStep::kReplace, 1, FileFault::kFail);
  EXPECT_EQ(Apply(&records), ft_fileerror);
  // Confirms that the failure came from the injected fault at replacement, not from an earlier
  // step.
  EXPECT_TRUE(FileFaultHappened());
  EXPECT_EQ(Results(records), (std::vector<int>{ft_setsuccess, ft_fileerror, ft_fileerror, ft_fileerror}));
  EXPECT_EQ(Written(records), std::vector<int>(4, 0));
  EXPECT_TRUE(ReadFileBytes(path_) == bytes) << "the document changed";
  EXPECT_EQ(FileIdentity(path_), identity);
  // A failed replacement leaves no temporary file behind.
  EXPECT_EQ(FolderEntries(dir_.path()), std::vector<std::string>{"doc.docx"});
}

// Changes the document already holds write nothing at all: not even the
// file's time or identity changes.
TEST_F(SetValuesTest, NothingToChangeWritesNothing) {
  const std::string bytes = ReadFileBytes(path_), identity = FileIdentity(path_);
  const auto time = fs::last_write_time(fs::u8path(path_));
  // Each value is already held: the title and company match, Zed is an author the document lacks,
  // and keywords are absent, so emptying them has nothing to do.
  std::vector<Change> changes = {Text(FIELD_TITLE, u"Plan"), Text(FIELD_COMPANY, u"Example Ltd"),
                                 Text(FIELD_TRACKED_CHANGES_AUTHORS, u"Zed|Yan"), Text(FIELD_KEYWORDS, u"")};
  std::vector<QuilletFieldChange> records = Records(&changes);
  EXPECT_EQ(Apply(&records), ft_setsuccess);
  EXPECT_EQ(Results(records), std::vector<int>(4, ft_setsuccess));
  EXPECT_EQ(Written(records), std::vector<int>(4, 0));
  // Not even a temporary file is created when nothing is to be written.
  EXPECT_EQ(FileStepCount(FileStep::kCreate), 0);
  EXPECT_TRUE(ReadFileBytes(path_) == bytes) << "the document changed";
  EXPECT_EQ(FileIdentity(path_), identity);
  EXPECT_EQ(fs::last_write_time(fs::u8path(path_)), time);
}

// After a write the next value request reads the new file, as after
// ContentSetValueW.
TEST_F(SetValuesTest, AWriteEmptiesTheCache) {
  // This first read fills the cache with "Plan". The later reads see the new texts only if the
  // write emptied the cache.
  EXPECT_EQ(EvaluateField(path_, FIELD_TITLE, StopRequested).text, "Plan");
  std::vector<Change> changes = {Text(FIELD_TITLE, u"Later"), Text(FIELD_COMPANY, u"Other")};
  std::vector<QuilletFieldChange> records = Records(&changes);
  ASSERT_EQ(Apply(&records), ft_setsuccess);
  EXPECT_EQ(EvaluateField(path_, FIELD_TITLE, StopRequested).text, "Later");
  EXPECT_EQ(EvaluateField(path_, FIELD_COMPANY, StopRequested).text, "Other");
}

// A call without changes, or one it cannot take, is refused before the
// document or any change is touched.
TEST_F(SetValuesTest, CallsItCannotTakeTouchNothing) {
  const std::string bytes = ReadFileBytes(path_);
  std::vector<Change> changes = {Text(FIELD_TITLE, u"x")};
  std::vector<QuilletFieldChange> records = Records(&changes);
  const std::u16string name = U16(path_);
  // A high surrogate with no low one after it cannot be converted, so the path is refused before
  // any change is read.
  const char16_t loneSurrogate[] = {u'a', 0xD800, 0};
  EXPECT_EQ(QuilletSetValuesW(name.c_str(), nullptr, 1, 0), ft_fieldempty);
  EXPECT_EQ(QuilletSetValuesW(name.c_str(), records.data(), 0, 0), ft_fieldempty);
  EXPECT_EQ(QuilletSetValuesW(name.c_str(), records.data(), -1, 0), ft_fieldempty);
  EXPECT_EQ(QuilletSetValuesW(nullptr, records.data(), 1, 0), ft_fieldempty);
  EXPECT_EQ(QuilletSetValuesW(loneSurrogate, records.data(), 1, 0), ft_fieldempty);
  // Flags are checked after the null and count checks, so only a call otherwise acceptable gets
  // ft_notsupported.
  EXPECT_EQ(QuilletSetValuesW(name.c_str(), records.data(), 1, 1), ft_notsupported);
  // None of the six calls wrote the record's result.
  EXPECT_EQ(Results(records), std::vector<int>{kUntouched});
  EXPECT_TRUE(ReadFileBytes(path_) == bytes) << "the document changed";

  // A document that cannot be locked (here: none) fails every routed change.
  std::vector<Change> two = {Text(FIELD_TITLE, u"x"), Text(FIELD_TEMPLATE, u"y")};
  std::vector<QuilletFieldChange> missing = Records(&two);
  // The title has a route but no file to lock, so it gets ft_fileerror. The template has no route
  // at all, so it gets ft_notsupported even here.
  EXPECT_EQ(QuilletSetValuesW(U16(dir_.File("none.docx")).c_str(), missing.data(), 2, 0), ft_fileerror);
  EXPECT_EQ(Results(missing), (std::vector<int>{ft_fileerror, ft_notsupported}));
}

// Each change logs the lines ContentSetValueW logs for it; the password of
// a protection reaches neither the log nor the document.
TEST_F(SetValuesTest, LogsEachChangeAsTheHostCallDoesAndNeverThePassword) {
  host_test::ClearLog();
  std::vector<Change> changes = {Text(FIELD_DOCUMENT_PROTECTION, u"Comments|hunter2"),
                                 Change{FIELD_ANONYMISATION, ft_multiplechoice, u"", "", 0, false}};
  std::vector<QuilletFieldChange> records = Records(&changes);
  // A choice may come as its number cast to a pointer instead of as text. The settings check below
  // shows that number 2 sets removeDateAndTime.
  void* second = reinterpret_cast<void*>(static_cast<intptr_t>(2));  // a choice by its number
  records[1].fieldValue = second;
  ASSERT_EQ(Apply(&records), ft_setsuccess);

  auto pointer = [](const void* p) {
    char text[64];
    std::snprintf(text, sizeof text, "%p", p);
    return std::string(text);
  };
  // After the entry line and one line per change, only the anonymisation change adds lines of its
  // own; the protection change logs nothing further, so its password cannot appear.
  const std::vector<std::string> expected = {
      "QuilletSetValuesW called: count=2 flags=0",
      "change 0: fieldIndex=23 fieldType=11 fieldValue=" + pointer(records[0].fieldValue),
      "change 1: fieldIndex=25 fieldType=7 fieldValue=" + pointer(second),
      "FIELD_ANONYMISATION: fieldValue=" + pointer(second) + " nestedChoice=(null)",
      "FIELD_ANONYMISATION: idx=2 removePI=0 removeDate=1 saved=1",
  };
  EXPECT_EQ(host_test::ReadLogLines(), expected);
  // Searches the whole log file, not only the lines compared above.
  EXPECT_EQ(host_test::ReadWhole(DebugLogPath()).find("hunter2"), std::string::npos);
  const std::string settings = Part("word/settings.xml");
  EXPECT_NE(settings.find("<w:removeDateAndTime w:val=\"true\"/>"), std::string::npos) << settings;
  // The protection is written with its mode and enforcement; a hash attribute stands where the
  // password would otherwise be.
  EXPECT_NE(settings.find("<w:documentProtection w:edit=\"comments\" w:enforcement=\"1\" "), std::string::npos);
  EXPECT_NE(settings.find(" w:hash=\""), std::string::npos);
  EXPECT_EQ(settings.find("hunter2"), std::string::npos);
}

}  // namespace
