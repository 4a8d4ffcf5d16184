/*
 * Exercises the set-value exports end to end on package files. Each test writes a small .docx from
 * fixed part texts and calls ContentSetValueW or ContentSetValue. It then reads the parts back
 * byte for byte or through the field evaluator. The tests cover which element changes, when the
 * file is left untouched, how refused values leave the file unchanged and what they log, character
 * escaping, choice and protection decoding, author renaming, and a corpus pass that checks each
 * edited part still parses. The fixture empties the document cache around each test so no earlier
 * read is served again.
 */
#include "plugin/set_value.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>

#include "analysis/document_cache.h"
#include "analysis/field_evaluation.h"
#include "contract/exports.h"
#include "package/archive_part_names.h"
#include "package/package_reader.h"
#include "platform/test_control.h"
#include "plugin/field_catalogue.h"
#include "plugin/stop_flag.h"
#include "support/corpus.h"
#include "support/docx_fixture.h"
#include "support/host_test_support.h"
#include "support/package_entry_bytes.h"
#include "support/revision_tree_scan.h"
#include "tinyxml2.h"

namespace {

namespace fs = std::filesystem;

// Inner text of the core properties part. It holds title, creator, revision and created, but no
// keywords, so setting keywords must add an element.
const std::string kCoreInner =
    "\n  <dc:title>Quarterly report</dc:title>\n  <dc:creator>Ann</dc:creator>\n"
    "  <cp:revision>7</cp:revision>\n"
    "  <dcterms:created xsi:type=\"dcterms:W3CDTF\">2001-01-01T00:00:00Z</dcterms:created>\n";
const std::string kAppInner = "<Company>Old Co</Company><TotalTime>5</TotalTime>";
const std::string kSettingsInner = "<w:zoom w:percent=\"100\"/><w:proofState w:spelling=\"clean\"/>";

// The exports take void*, so the const is cast away; the tests never let the code under test write
// through these pointers.
void* Ptr(const std::u16string& text) { return const_cast<char16_t*>(text.c_str()); }
void* Ptr(const char* text) { return const_cast<char*>(text); }
// Carries an integer in the pointer itself, the form a choice index takes when it is passed
// instead of choice text.
void* Number(intptr_t n) { return reinterpret_cast<void*>(n); }

class SetValueTest : public ::testing::Test {
 protected:
  // Each test starts from a fresh package with core, app and settings parts. Emptying the cache
  // first keeps a previous test's parsed document from answering for this one.
  void SetUp() override {
    ClearDocumentCache();
    path_ = dir_.File("doc.docx");
    ASSERT_TRUE(WriteDocx(path_, DocxWith({{"docProps/core.xml", CoreXml(kCoreInner)},
                                           {"docProps/app.xml", AppXml(kAppInner)},
                                           {"word/settings.xml", SettingsXml(kSettingsInner)}})));
  }
  void TearDown() override { ClearDocumentCache(); }

  // Always the wide entry with unit index 0; flags default to none.
  int Set(int field, int type, void* value, int flags = 0) {
    return ContentSetValueW(U16(path_).c_str(), field, 0, type, value, flags);
  }
  int SetText(int field, const std::string& utf8) {
    std::u16string wide = U16(utf8);
    return Set(field, ft_stringw, Ptr(wide));
  }
  std::string Part(const char* entry) {
    std::string text;
    EXPECT_TRUE(ReadPackageEntry(path_, entry, &text)) << entry;
    return text;
  }
  // Backdates the file so that any replacement shows in its time.
  void Age() {
    // Moves the modification time back 48 hours, so that a rewrite done within the test shows as a
    // different time even on coarse clocks.
    const fs::path file = fs::u8path(path_);
    fs::last_write_time(file, fs::last_write_time(file) - std::chrono::hours(48));
  }
  fs::file_time_type Time() { return fs::last_write_time(fs::u8path(path_)); }

  TempDir dir_;
  TempDir logDir_;
  host_test::ScopedLogFolder log_{logDir_.path()};
  std::string path_;
};

TEST_F(SetValueTest, TextPropertyChangesOnlyItsElement) {
  EXPECT_EQ(EvaluateField(path_, FIELD_TITLE, StopRequested).text, "Quarterly report");
  // The value carries &, <, > and é (UTF-8 C3 A9) to check escaping. The expected part is the
  // original with only the 16 characters of "Quarterly report" replaced by the escaped text, so
  // any other byte that moved fails the comparison.
  ASSERT_EQ(SetText(FIELD_TITLE, "R&D <plan> \xC3\xA9"), ft_setsuccess);
  std::string expected = CoreXml(kCoreInner);
  expected.replace(expected.find("Quarterly report"), 16, "R&amp;D &lt;plan&gt; \xC3\xA9");
  EXPECT_EQ(Part("docProps/core.xml"), expected);
  // The cache was emptied: the next request sees the new file.
  EXPECT_EQ(EvaluateField(path_, FIELD_TITLE, StopRequested).text, "R&D <plan> \xC3\xA9");

  ASSERT_EQ(SetText(FIELD_COMPANY, "New Co"), ft_setsuccess);
  EXPECT_EQ(Part("docProps/app.xml"), AppXml("<Company>New Co</Company><TotalTime>5</TotalTime>"));

  ASSERT_EQ(SetText(FIELD_KEYWORDS, "k1 k2"), ft_setsuccess);
  // Keywords are absent from the fixture, so the new element lands just before the closing root
  // tag.
  EXPECT_NE(Part("docProps/core.xml").find("<cp:keywords>k1 k2</cp:keywords></cp:coreProperties>"), std::string::npos);
}

TEST_F(SetValueTest, UnchangedTextLeavesTheFileUntouched) {
  const std::string bytes = ReadFileBytes(path_);
  Age();
  const auto time = Time();
  // An equal value stages nothing, so no rewrite happens and the backdated time survives.
  EXPECT_EQ(SetText(FIELD_TITLE, "Quarterly report"), ft_setsuccess);
  EXPECT_EQ(Time(), time);
  EXPECT_EQ(ReadFileBytes(path_), bytes);

  // "Last saved by" is written even when it is unchanged (here: empty).
  EXPECT_EQ(Set(FIELD_LAST_SAVED_BY, ft_stringw, nullptr), ft_setsuccess);
  // Differs from the backdated time only because the file was rewritten.
  EXPECT_NE(Time(), time);
  EXPECT_NE(Part("docProps/core.xml").find("<cp:lastModifiedBy></cp:lastModifiedBy>"), std::string::npos);
}

TEST_F(SetValueTest, NullValueOrOtherTypeEmptiesTheText) {
  // A text field given a non-string type is decoded as an empty text, so the title is emptied
  // rather than refused.
  ASSERT_EQ(Set(FIELD_TITLE, ft_datetime, Ptr(U16("ignored"))), ft_setsuccess);
  EXPECT_NE(Part("docProps/core.xml").find("<dc:title></dc:title>"), std::string::npos);
  ASSERT_EQ(SetText(FIELD_SUBJECT, "S"), ft_setsuccess);
  ASSERT_EQ(Set(FIELD_SUBJECT, ft_stringw, nullptr), ft_setsuccess);
  EXPECT_NE(Part("docProps/core.xml").find("<dc:subject></dc:subject>"), std::string::npos);
}

TEST_F(SetValueTest, DatesAndNumbers) {
  HostFileTime time{};
  const uint64_t value = 132593079670000000ull;  // 2021-03-04T05:06:07Z
  time.dwLowDateTime = static_cast<uint32_t>(value);
  time.dwHighDateTime = static_cast<uint32_t>(value >> 32);

  const std::string bytes = ReadFileBytes(path_);
  // A date needs ft_datetime and a value; each of these three refusals returns before anything is
  // written, so the bytes stay equal.
  EXPECT_EQ(Set(FIELD_CREATED, ft_stringw, &time), ft_fieldempty);
  EXPECT_EQ(Set(FIELD_CREATED, ft_datetime, nullptr), ft_fieldempty);
  EXPECT_EQ(Set(FIELD_REVISION_NUMBER, ft_numeric_32, nullptr), ft_fieldempty);
  EXPECT_EQ(ReadFileBytes(path_), bytes);

  ASSERT_EQ(Set(FIELD_CREATED, ft_datetime, &time), ft_setsuccess);
  ASSERT_EQ(Set(FIELD_PRINTED, ft_datetime, &time), ft_setsuccess);
  const std::string core = Part("docProps/core.xml");
  EXPECT_NE(core.find("<dcterms:created xsi:type=\"dcterms:W3CDTF\">2021-03-04T05:06:07Z</dcterms:created>"),
            std::string::npos);
  EXPECT_NE(core.find("<cp:lastPrinted>2021-03-04T05:06:07Z</cp:lastPrinted>"), std::string::npos);

  const struct {
    int field;
    int32_t number;
    const char* entry;
    const char* element;
  } numbers[] = {
      {FIELD_REVISION_NUMBER, 0, "docProps/core.xml", "<cp:revision>0</cp:revision>"},
      {FIELD_REVISION_NUMBER, 42, "docProps/core.xml", "<cp:revision>42</cp:revision>"},
      {FIELD_TOTAL_EDITING_TIME, 0, "docProps/app.xml", "<TotalTime>0</TotalTime>"},
      {FIELD_TOTAL_EDITING_TIME, 2147483647, "docProps/app.xml", "<TotalTime>2147483647</TotalTime>"},
  };
  for (const auto& n : numbers) {
    int32_t number = n.number;
    // The type does not matter for numbers.
    ASSERT_EQ(Set(n.field, ft_string, &number), ft_setsuccess) << n.number;
    EXPECT_NE(Part(n.entry).find(n.element), std::string::npos) << n.number;
  }

  // A negative count is out of range, refused like a date without a text
  // form; the log says which field and why.
  const std::string counted = ReadFileBytes(path_);
  host_test::ClearLog();
  for (int field : {FIELD_REVISION_NUMBER, FIELD_TOTAL_EDITING_TIME}) {
    for (int32_t number : {-1, INT32_MIN}) {
      EXPECT_EQ(Set(field, ft_numeric_32, &number), ft_fieldempty) << field << " " << number;
    }
  }
  EXPECT_EQ(ReadFileBytes(path_), counted);
  const std::vector<std::string> lines = host_test::ReadLogLines();
  // Four refused calls, each logging its entry line and then its range line. lines[1] is the first
  // range line (revision, -1), and lines[7] the last (editing time, INT32_MIN).
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[1], "FIELD_REVISION_NUMBER: -1 is out of range (0 or more)");
  EXPECT_EQ(lines[7], "FIELD_TOTAL_EDITING_TIME: -2147483648 is out of range (0 or more)");
}

// Characters no XML 1.0 document can hold: written raw, they left the part
// not well-formed, and other readers then refused the whole document.
TEST_F(SetValueTest, ValuesXmlCannotHoldAreRefusedAndLogged) {
  // Holds a tracked insertion by Alice, so the author-rename rows have an author the refused
  // values could otherwise have changed.
  const std::string document =
      DocumentXml("<w:p><w:ins w:id=\"1\" w:author=\"Alice\"><w:r><w:t>a</w:t></w:r></w:ins></w:p>");
  ASSERT_TRUE(WriteDocx(path_, DocxWith({{"docProps/core.xml", CoreXml(kCoreInner)},
                                         {"docProps/app.xml", AppXml(kAppInner)},
                                         {"word/settings.xml", SettingsXml(kSettingsInner)},
                                         {"word/document.xml", document}})));
  const std::string bytes = ReadFileBytes(path_);
  const struct {
    char16_t unit;
    const char* reason;
  } refused[] = {
      {0x01, "U+0001 cannot be stored in a document"},
      {0x08, "U+0008 cannot be stored in a document"},
      {0x0B, "U+000B cannot be stored in a document"},
      {0x0C, "U+000C cannot be stored in a document"},
      {0x0E, "U+000E cannot be stored in a document"},
      {0x1F, "U+001F cannot be stored in a document"},
      {0xFFFE, "U+FFFE cannot be stored in a document"},
      {0xFFFF, "U+FFFF cannot be stored in a document"},
      {0xD800, "U+D800 (an unpaired surrogate) cannot be stored in a document"},
      {0xDFFF, "U+DFFF (an unpaired surrogate) cannot be stored in a document"},
  };
  const struct {
    int field;
    const char* name;
    std::u16string before;  // the text in front of the refused character
  } fields[] = {
      {FIELD_TITLE, "FIELD_TITLE", u"x"},
      {FIELD_SUBJECT, "FIELD_SUBJECT", u"x"},
      {FIELD_AUTHOR, "FIELD_AUTHOR", u"x"},
      {FIELD_MANAGER, "FIELD_MANAGER", u"x"},
      {FIELD_COMPANY, "FIELD_COMPANY", u"x"},
      {FIELD_KEYWORDS, "FIELD_KEYWORDS", u"x"},
      {FIELD_COMMENTS, "FIELD_COMMENTS", u"x"},
      {FIELD_HYPERLINK_BASE, "FIELD_HYPERLINK_BASE", u"x"},
      {FIELD_LAST_SAVED_BY, "FIELD_LAST_SAVED_BY", u"x"},
      {FIELD_TRACKED_CHANGES_AUTHORS, "FIELD_TRACKED_CHANGES_AUTHORS", u"Alice|Bo"},
      {FIELD_TRACKED_CHANGES_AUTHORS, "FIELD_TRACKED_CHANGES_AUTHORS", u"PAIR\tAlice\tBo"},
      {FIELD_DOCUMENT_PROTECTION, "FIELD_DOCUMENT_PROTECTION", u"Read-only"},
  };
  for (const auto& f : fields) {
    for (const auto& r : refused) {
      SCOPED_TRACE(std::string(f.name) + " " + r.reason);
      host_test::ClearLog();
      // For example "x", U+0001, "b". For the protection row the bad unit sits in the kind, since
      // there is no bar. For the author rows the whole request is checked before parsing.
      std::u16string value = f.before + r.unit + u"b";
      EXPECT_EQ(Set(f.field, ft_stringw, Ptr(value)), ft_fileerror);
      const std::vector<std::string> lines = host_test::ReadLogLines();
      // Exactly two lines: the entry's own line, then the field name with the reason.
      ASSERT_EQ(lines.size(), 2u);
      EXPECT_EQ(lines[1], std::string(f.name) + ": " + r.reason);
    }
  }
  // Through the narrow entry as well.
  EXPECT_EQ(ContentSetValue(path_.c_str(), FIELD_TITLE, 0, ft_string, Ptr("a\x01"), 0), ft_fileerror);
  // After 12 fields times 10 characters plus the narrow call, 121 refusals in all, the file is
  // byte for byte what it was.
  EXPECT_EQ(ReadFileBytes(path_), bytes);

  // A character beyond the BMP is a proper pair, stored like any other.
  std::u16string emoji = u"smile \U0001F600";
  // The emoji arrives as a surrogate pair and is stored as the four UTF-8 bytes F0 9F 98 80.
  ASSERT_EQ(Set(FIELD_TITLE, ft_stringw, Ptr(emoji)), ft_setsuccess);
  EXPECT_EQ(EvaluateField(path_, FIELD_TITLE, StopRequested).text, "smile \xF0\x9F\x98\x80");
}

// Tab, LF and CR are characters XML holds; each must come back as it went
// in, and the part must stay a well-formed XML document.
TEST_F(SetValueTest, TabLineFeedAndCarriageReturnReadBackExactly) {
  const std::string document =
      DocumentXml("<w:p><w:ins w:id=\"1\" w:author=\"Alice\"><w:r><w:t>a</w:t></w:r></w:ins></w:p>");
  ASSERT_TRUE(WriteDocx(path_, DocxWith({{"docProps/core.xml", CoreXml(kCoreInner)},
                                         {"docProps/app.xml", AppXml(kAppInner)},
                                         {"word/document.xml", document}})));
  const std::u16string wide = U16(path_);
  // Reads through the wide get-value export. Any non-string result becomes "(type N)", so a failed
  // comparison shows what came back.
  auto read = [&](int field) {
    char16_t buffer[512] = {};
    const int type = ContentGetValueW(wide.c_str(), field, 0, buffer, sizeof buffer, 0);
    return type == ft_stringw ? std::u16string(buffer) : u"(type " + U16(std::to_string(type)) + u")";
  };
  auto wellFormed = [&](const char* entry) {
    const std::string text = Part(entry);
    tinyxml2::XMLDocument parsed;
    return parsed.Parse(text.data(), text.size()) == tinyxml2::XML_SUCCESS;
  };

  // Mixes CRLF, a lone CR, a lone LF, a tab and a trailing CR, so each form must survive both the
  // write and the read.
  const std::u16string value = u"one\r\ntwo\tthree\rfour\nfive\r";
  const struct {
    int field;
    const char* entry;
  } cases[] = {{FIELD_TITLE, "docProps/core.xml"},
               {FIELD_COMPANY, "docProps/app.xml"},
               {FIELD_LAST_SAVED_BY, "docProps/core.xml"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    ASSERT_EQ(Set(c.field, ft_stringw, Ptr(value)), ft_setsuccess);
    EXPECT_EQ(read(c.field), value);
    // In element text, CR is written as &#13; while LF and tab stay literal. The trailing "<" pins
    // the final &#13; directly before the closing tag.
    EXPECT_NE(Part(c.entry).find("one&#13;\ntwo\tthree&#13;four\nfive&#13;<"), std::string::npos) << Part(c.entry);
    EXPECT_TRUE(wellFormed(c.entry));
  }

  // In an attribute, a literal tab or line break would read back as a space.
  const std::u16string renaming = u"Alice|New\tname\r\nsecond line";
  ASSERT_EQ(Set(FIELD_TRACKED_CHANGES_AUTHORS, ft_stringw, Ptr(renaming)), ft_setsuccess);
  // In the attribute, the tab, CR and LF all become character references.
  EXPECT_NE(Part("word/document.xml").find("w:author=\"New&#9;name&#13;&#10;second line\""), std::string::npos);
  EXPECT_TRUE(wellFormed("word/document.xml"));
  EXPECT_EQ(read(FIELD_TRACKED_CHANGES_AUTHORS), u"New\tname\r\nsecond line");
}

TEST_F(SetValueTest, MissingPartIsAFileErrorAndChangesNothing) {
  // The package's relationships name an extended properties part it lacks:
  // a part made at the usual name would stand beside that relationship.
  std::string bare = dir_.File("bare.docx");
  // The package names an app.xml it does not contain. Both the text and the number route must then
  // fail rather than add the part.
  ASSERT_TRUE(WriteDocx(
      bare, DocxWith({{"docProps/core.xml", CoreXml("")},
                      {"_rels/.rels",
                       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                       "<Relationship Id=\"rId1\" "
                       "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                       "Target=\"word/document.xml\"/><Relationship Id=\"rId2\" "
                       "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                       "extended-properties\" Target=\"docProps/app.xml\"/></Relationships>"}})));
  const std::string bytes = ReadFileBytes(bare);
  std::u16string value = u"X";
  int32_t number = 3;
  EXPECT_EQ(ContentSetValueW(U16(bare).c_str(), FIELD_COMPANY, 0, ft_stringw, Ptr(value), 0), ft_fileerror);
  EXPECT_EQ(ContentSetValueW(U16(bare).c_str(), FIELD_TOTAL_EDITING_TIME, 0, ft_numeric_32, &number, 0), ft_fileerror);
  EXPECT_EQ(ReadFileBytes(bare), bytes);
  // No entry was added by either refused call.
  EXPECT_EQ(ListEntries(bare).size(), 4u);

  // A root the writer cannot find: the element is not settable.
  std::string odd = dir_.File("odd.docx");
  // app.xml with a root in another namespace: the Company element cannot be placed, so the call
  // fails and the file stays the same.
  ASSERT_TRUE(WriteDocx(odd, DocxWith({{"docProps/app.xml", "<ep:Properties xmlns:ep=\"urn:x\"/>"}})));
  const std::string oddBytes = ReadFileBytes(odd);
  EXPECT_EQ(ContentSetValueW(U16(odd).c_str(), FIELD_COMPANY, 0, ft_stringw, Ptr(value), 0), ft_fileerror);
  EXPECT_EQ(ReadFileBytes(odd), oddBytes);
  EXPECT_EQ(ContentSetValueW(U16(dir_.File("none.docx")).c_str(), FIELD_TITLE, 0, ft_stringw, Ptr(value), 0),
            ft_fileerror);

  // Emptying a value that is already empty: nothing to do in a package that
  // lacks the part, an error where there is no package to look into.
  std::u16string empty;
  // Nothing to change, so the call succeeds without rewriting the file. A missing file or one that
  // is not a package still fails, because it cannot be opened to find that out.
  EXPECT_EQ(ContentSetValueW(U16(bare).c_str(), FIELD_COMPANY, 0, ft_stringw, Ptr(empty), 0), ft_setsuccess);
  EXPECT_EQ(ReadFileBytes(bare), bytes);
  EXPECT_EQ(ContentSetValueW(U16(dir_.File("none.docx")).c_str(), FIELD_TITLE, 0, ft_stringw, Ptr(empty), 0),
            ft_fileerror);
  std::string notAPackage = dir_.File("text.docx");
  ASSERT_TRUE(WriteFileBytes(notAPackage, "plain text, no package"));
  EXPECT_EQ(ContentSetValueW(U16(notAPackage).c_str(), FIELD_TITLE, 0, ft_stringw, Ptr(empty), 0), ft_fileerror);
}

TEST_F(SetValueTest, ResultsWithoutARoute) {
  std::u16string value = u"x";
  const std::string bytes = ReadFileBytes(path_);
  // Indexes with no route: given a path they are not supported. With a null name, the name check
  // runs first and returns ft_fieldempty, even for indexes such as 1000 or -2 that have no row.
  for (int field : {8, 15, 16, 17, 18, 19, 20, 21, 22, 26, 29, 30, 31, 32, 33, 34, 1000, -2}) {
    EXPECT_EQ(Set(field, ft_stringw, Ptr(value)), ft_notsupported) << field;
    EXPECT_EQ(ContentSetValueW(nullptr, field, 0, ft_stringw, Ptr(value), 0), ft_fieldempty) << field;
  }
  EXPECT_EQ(ContentSetValueW(nullptr, FIELD_TITLE, 0, ft_stringw, Ptr(value), 0), ft_fieldempty);
  const char16_t loneSurrogate[] = {u'a', 0xD800, 0};
  // A name that cannot be turned into a package path is refused as an empty field before any file
  // is touched.
  EXPECT_EQ(ContentSetValueW(loneSurrogate, FIELD_TITLE, 0, ft_stringw, Ptr(value), 0), ft_fieldempty);
  EXPECT_EQ(ReadFileBytes(path_), bytes);
}

// Index -1 needs neither a name nor a value on either entry. Its only effect is that the next
// evaluation loads the document again.
TEST_F(SetValueTest, FieldMinusOneOnlyEmptiesTheCache) {
  EvaluateField(path_, FIELD_TITLE, StopRequested);
  const uint64_t loads = DocumentLoadCount();
  EvaluateField(path_, FIELD_TITLE, StopRequested);
  EXPECT_EQ(DocumentLoadCount(), loads);
  EXPECT_EQ(ContentSetValueW(nullptr, -1, 0, 0, nullptr, 0), ft_setsuccess);
  EvaluateField(path_, FIELD_TITLE, StopRequested);
  EXPECT_GT(DocumentLoadCount(), loads);
  EXPECT_EQ(ContentSetValue(nullptr, -1, 0, 0, nullptr, 0), ft_setsuccess);
}

// Two copies, one set with both attribute flags and one with none, must end with identical core
// parts.
TEST_F(SetValueTest, FlagsChangeNothing) {
  std::string other = dir_.File("other.docx");
  fs::copy_file(fs::u8path(path_), fs::u8path(other));
  std::u16string value = u"Same";
  ASSERT_EQ(Set(FIELD_TITLE, ft_stringw, Ptr(value), setflags_first_attribute | setflags_last_attribute),
            ft_setsuccess);
  ASSERT_EQ(ContentSetValueW(U16(other).c_str(), FIELD_TITLE, 0, ft_stringw, Ptr(value), 0), ft_setsuccess);
  std::string a;
  std::string b;
  ASSERT_TRUE(ReadPackageEntry(path_, "docProps/core.xml", &a));
  ASSERT_TRUE(ReadPackageEntry(other, "docProps/core.xml", &b));
  EXPECT_EQ(a, b);
}

// The cases run in order on one settings part, and each expected text is the state after that
// step. Number(1) is the second choice and turns auto-update off. For the anonymisation row the
// choices are taken in order as none, personal data, date and time, and both, so "Date and time"
// (index 2) removes the personal-data element.
TEST_F(SetValueTest, SettingsSwitchesByChoiceTextOrNumber) {
  struct Case {
    int field;
    void* value;
    std::string settings;
  } cases[] = {
      {FIELD_AUTO_UPDATE_STYLES, Ptr("Yes"), "<w:zoom w:percent=\"100\"/><w:linkStyles w:val=\"true\"/>"},
      {FIELD_TRACK_CHANGES_ENABLED_DISABLED, Ptr("Enabled"),
       "<w:zoom w:percent=\"100\"/><w:linkStyles w:val=\"true\"/><w:trackRevisions w:val=\"true\"/>"},
      {FIELD_AUTO_UPDATE_STYLES, Number(1), "<w:zoom w:percent=\"100\"/><w:trackRevisions w:val=\"true\"/>"},
      {FIELD_ANONYMISATION, Ptr("Personal information, Date and time"),
       "<w:zoom w:percent=\"100\"/><w:removePersonalInformation w:val=\"true\"/>"
       "<w:removeDateAndTime w:val=\"true\"/><w:trackRevisions w:val=\"true\"/>"},
      {FIELD_ANONYMISATION, Ptr("Date and time"),
       "<w:zoom w:percent=\"100\"/><w:removeDateAndTime w:val=\"true\"/><w:trackRevisions w:val=\"true\"/>"},
      {FIELD_TRACK_CHANGES_ENABLED_DISABLED, Ptr("Disabled"),
       "<w:zoom w:percent=\"100\"/><w:removeDateAndTime w:val=\"true\"/>"},
      {FIELD_ANONYMISATION, Ptr("No"), "<w:zoom w:percent=\"100\"/>"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Set(c.field, ft_multiplechoice, c.value), ft_setsuccess) << c.settings;
    EXPECT_EQ(Part("word/settings.xml"), SettingsXml(c.settings + "<w:proofState w:spelling=\"clean\"/>"));
  }

  const std::string bytes = ReadFileBytes(path_);
  // "Enabled" is not one of auto-update's choices, and 5 lies past the four anonymisation choices.
  // A null value is also refused, and none of these writes the file.
  EXPECT_EQ(Set(FIELD_AUTO_UPDATE_STYLES, ft_multiplechoice, Ptr("Enabled")), ft_fieldempty);
  EXPECT_EQ(Set(FIELD_TRACK_CHANGES_ENABLED_DISABLED, ft_multiplechoice, Ptr("Maybe")), ft_fieldempty);
  EXPECT_EQ(Set(FIELD_ANONYMISATION, ft_multiplechoice, Number(5)), ft_fieldempty);
  EXPECT_EQ(Set(FIELD_ANONYMISATION, ft_multiplechoice, nullptr), ft_fieldempty);
  EXPECT_EQ(ReadFileBytes(path_), bytes);
}

TEST_F(SetValueTest, ProtectionKindsAndPasswords) {
  const std::string rest = "<w:proofState w:spelling=\"clean\"/>";
  std::u16string readOnly = u"Read-only";
  // A kind without a bar means no password, so only the edit kind and enforcement are written.
  ASSERT_EQ(Set(FIELD_DOCUMENT_PROTECTION, ft_stringw, Ptr(readOnly)), ft_setsuccess);
  EXPECT_EQ(
      Part("word/settings.xml"),
      SettingsXml("<w:zoom w:percent=\"100\"/><w:documentProtection w:edit=\"readOnly\" w:enforcement=\"1\"/>" + rest));

  std::u16string noPassword = u"Filling in forms|";
  ASSERT_EQ(Set(FIELD_DOCUMENT_PROTECTION, ft_stringw, Ptr(noPassword)), ft_setsuccess);
  EXPECT_NE(Part("word/settings.xml").find("<w:documentProtection w:edit=\"forms\" w:enforcement=\"1\"/>"),
            std::string::npos);

  // The same password twice: two different salts, two different hashes.
  std::u16string comments = u"Comments|s\u00E9cret|with bar";
  std::string salts[2];
  for (std::string& salt : salts) {
    ASSERT_EQ(Set(FIELD_DOCUMENT_PROTECTION, ft_stringw, Ptr(comments)), ft_setsuccess);
    const std::string settings = Part("word/settings.xml");
    const size_t at = settings.find(
        "<w:documentProtection w:edit=\"comments\" w:enforcement=\"1\" "
        "w:cryptProviderType=\"rsaAES\" w:cryptAlgorithmClass=\"hash\" "
        "w:cryptAlgorithmType=\"typeAny\" w:cryptAlgorithmSid=\"14\" "
        "w:cryptSpinCount=\"100000\" w:hash=\"");
    ASSERT_NE(at, std::string::npos) << settings;
    // Setting protection again replaces the element instead of adding a second one.
    EXPECT_EQ(settings.find("<w:documentProtection", at + 1), std::string::npos);
    const size_t saltAt = settings.find("w:salt=\"", at) + 8;
    salt = settings.substr(saltAt, settings.find('"', saltAt) - saltAt);
    EXPECT_EQ(salt.size(), 24u);
    // Neither the password's UTF-8 bytes nor the plain text appear in the part.
    EXPECT_EQ(settings.find("s\xC3\xA9"), std::string::npos);  // never stored in the clear
  }
  EXPECT_NE(salts[0], salts[1]);

  std::u16string off = u"No protection";
  ASSERT_EQ(Set(FIELD_DOCUMENT_PROTECTION, ft_stringw, Ptr(off)), ft_setsuccess);
  // "No protection" removes the element, leaving the settings exactly as the fixture wrote them.
  EXPECT_EQ(Part("word/settings.xml"), SettingsXml(kSettingsInner));

  const std::string bytes = ReadFileBytes(path_);
  // An empty kind, a kind in the wrong case and an empty request are refused as file errors. Only
  // a null value returns ft_fieldempty, because that check runs before any decoding.
  for (const std::u16string& refused : {std::u16string(u"|"), std::u16string(u"read-only|pw"), std::u16string()}) {
    EXPECT_EQ(Set(FIELD_DOCUMENT_PROTECTION, ft_stringw, Ptr(refused)), ft_fileerror);
  }
  EXPECT_EQ(Set(FIELD_DOCUMENT_PROTECTION, ft_stringw, nullptr), ft_fieldempty);
  EXPECT_EQ(ReadFileBytes(path_), bytes);
}

TEST_F(SetValueTest, RenamesAuthors) {
  const std::string document =
      DocumentXml("<w:p><w:ins w:id=\"1\" w:author=\"Alice\"><w:r><w:t>a</w:t></w:r></w:ins></w:p>");
  const std::string comments =
      "<w:comments xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:comment w:id=\"0\" "
      "w:author=\"Dana\"/></w:comments>";
  ASSERT_TRUE(WriteDocx(path_, DocxWith({{"word/document.xml", document}, {"word/comments.xml", comments}})));

  const std::string bytes = ReadFileBytes(path_);
  std::u16string nothing = u"Alice|";
  // "Alice|" and null both carry nothing to rename. "Zed|Bob" is accepted, but no author is named
  // Zed, so the file is not rewritten.
  EXPECT_EQ(Set(FIELD_TRACKED_CHANGES_AUTHORS, ft_stringw, Ptr(nothing)), ft_fieldempty);
  EXPECT_EQ(Set(FIELD_TRACKED_CHANGES_AUTHORS, ft_stringw, nullptr), ft_fieldempty);
  std::u16string nobody = u"Zed|Bob";
  EXPECT_EQ(Set(FIELD_TRACKED_CHANGES_AUTHORS, ft_stringw, Ptr(nobody)), ft_setsuccess);
  EXPECT_EQ(ReadFileBytes(path_), bytes);

  std::u16string request = u"PAIR\tAlice\tBob\nALL\tCarol";
  // After this request, the pair has renamed Alice in document.xml, and the comment author Dana
  // has become Carol in comments.xml.
  ASSERT_EQ(Set(FIELD_TRACKED_CHANGES_AUTHORS, ft_stringw, Ptr(request)), ft_setsuccess);
  EXPECT_NE(Part("word/document.xml").find("w:author=\"Bob\""), std::string::npos);
  EXPECT_NE(Part("word/comments.xml").find("w:author=\"Carol\""), std::string::npos);
}

TEST_F(SetValueTest, NarrowEntryConvertsNameAndStrings) {
  ASSERT_EQ(ContentSetValue(path_.c_str(), FIELD_TITLE, 0, ft_string, Ptr("Narrow title"), 0), ft_setsuccess);
  EXPECT_NE(Part("docProps/core.xml").find("<dc:title>Narrow title</dc:title>"), std::string::npos);
  int32_t number = 12;
  // A non-string type passes the value pointer through the narrow entry unconverted.
  ASSERT_EQ(ContentSetValue(path_.c_str(), FIELD_REVISION_NUMBER, 0, ft_numeric_32, &number, 0), ft_setsuccess);
  EXPECT_NE(Part("docProps/core.xml").find("<cp:revision>12</cp:revision>"), std::string::npos);
  ASSERT_EQ(
      ContentSetValue(path_.c_str(), FIELD_TRACK_CHANGES_ENABLED_DISABLED, 0, ft_multiplechoice, Ptr("Enabled"), 0),
      ft_setsuccess);
  EXPECT_NE(Part("word/settings.xml").find("<w:trackRevisions w:val=\"true\"/>"), std::string::npos);
  EXPECT_EQ(ContentSetValue(nullptr, FIELD_TITLE, 0, ft_string, Ptr("x"), 0), ft_fieldempty);
}

TEST_F(SetValueTest, LogLines) {
  host_test::ClearLog();
  // The password is given a recognisable text so the whole log file can be searched for it at the
  // end.
  std::u16string protection = u"Comments|hunter2";
  ASSERT_EQ(Set(FIELD_DOCUMENT_PROTECTION, ft_stringw, Ptr(protection)), ft_setsuccess);
  void* maybe = Ptr("Maybe");
  EXPECT_EQ(Set(FIELD_AUTO_UPDATE_STYLES, ft_multiplechoice, maybe), ft_fieldempty);
  void* yes = Ptr("Yes");
  ASSERT_EQ(Set(FIELD_AUTO_UPDATE_STYLES, ft_multiplechoice, yes), ft_setsuccess);
  // Through the narrow entry with a choice index: the narrow entry logs its own line, then the
  // wide one follows, with the same pointer value.
  ASSERT_EQ(ContentSetValue(path_.c_str(), FIELD_ANONYMISATION, 0, ft_multiplechoice, Number(2), 0), ft_setsuccess);

  auto pointer = [](const void* p) {
    char text[64];
    std::snprintf(text, sizeof text, "%p", p);
    return std::string(text);
  };
  // The protection call logs only its entry line. The refused "Maybe" logs no index line. Only the
  // auto-update row adds the line without "saved". Index 2 removes the date alone.
  const std::vector<std::string> expected = {
      "ContentSetValueW called: fieldIndex=23 fieldType=11 fieldValue=" + pointer(Ptr(protection)),
      "ContentSetValueW called: fieldIndex=24 fieldType=7 fieldValue=" + pointer(maybe),
      "FIELD_AUTO_UPDATE_STYLES: fieldValue=" + pointer(maybe) + " nestedChoice=(null)",
      "ContentSetValueW called: fieldIndex=24 fieldType=7 fieldValue=" + pointer(yes),
      "FIELD_AUTO_UPDATE_STYLES: fieldValue=" + pointer(yes) + " nestedChoice=Yes",
      "FIELD_AUTO_UPDATE_STYLES: idx=0 enable=1",
      "FIELD_AUTO_UPDATE_STYLES: idx=0 enable=1 saved=1",
      "ContentSetValue called: fieldIndex=25",
      "ContentSetValueW called: fieldIndex=25 fieldType=7 fieldValue=" + pointer(Number(2)),
      "FIELD_ANONYMISATION: fieldValue=" + pointer(Number(2)) + " nestedChoice=(null)",
      "FIELD_ANONYMISATION: idx=2 removePI=0 removeDate=1 saved=1",
  };
  EXPECT_EQ(host_test::ReadLogLines(), expected);
  EXPECT_EQ(host_test::ReadWhole(DebugLogPath()).find("hunter2"), std::string::npos);
}

// Real documents: every route that splices text must leave each part a
// well-formed XML document and make the new value readable.
TEST(SetValueCorpusTest, EditsKeepRealDocumentsReadable) {
  const std::string corpus = CorpusDir();
  if (!CorpusFolderExists(corpus)) GTEST_SKIP() << "no corpus folder at " << corpus;

  // Counts each word XML part whose root parsed, plus 1000 when core.xml parses, so the two kinds
  // can be told apart in one sum.
  auto parsedParts = [](const std::string& path) {
    int parsed = 0;
    ForEachWordXmlPart(
        path, [&](tinyxml2::XMLElement* root) { parsed += root != nullptr; }, [] { return false; });
    std::string core;
    if (ReadPackageEntry(path, "docProps/core.xml", &core)) {
      tinyxml2::XMLDocument document;
      parsed += document.Parse(core.data(), core.size()) == tinyxml2::XML_SUCCESS ? 1000 : 0;
    }
    return parsed;
  };

  TempDir dir;
  int files = 0;
  for (const std::string& source : CorpusFiles(corpus)) {
    ++files;
    const std::string name = fs::u8path(source).filename().u8string();
    const std::string path = dir.File("copy.docx");
    // Each corpus file is copied over the same working copy, so the corpus itself is never
    // changed.
    fs::copy_file(fs::u8path(source), fs::u8path(path), fs::copy_options::overwrite_existing);
    // The corpus files are read-only, and a read-only file is never replaced.
    fs::permissions(fs::u8path(path), fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
    ClearDocumentCache();
    const int before = parsedParts(path);
    std::string probe;
    // The rewriter never writes a package without a main document; one under
    // another name (pandoc/alternate_document_path.docx) is changed as well.
    {
      PackageArchive archive;
      // Packages the rewriter would refuse are skipped, not failed.
      if (!OpenPackage(path, &archive) || FindArchivePartNames(archive).mainDocument.empty()) continue;
    }
    const bool hasCore = ReadPackageEntry(path, "docProps/core.xml", &probe);
    const bool hasSettings = ReadPackageEntry(path, "word/settings.xml", &probe);

    // A package without the part gets it, as Word would make it.
    std::u16string title = u"Corpus <check> & co";
    // Characters that need escaping check that the splice keeps the part well-formed and that the
    // value reads back unescaped.
    EXPECT_EQ(ContentSetValueW(U16(path).c_str(), FIELD_TITLE, 0, ft_stringw, Ptr(title), 0), ft_setsuccess) << name;
    EXPECT_EQ(EvaluateField(path, FIELD_TITLE, StopRequested).text, "Corpus <check> & co") << name;

    const int result = ContentSetValueW(U16(path).c_str(), FIELD_TRACK_CHANGES_ENABLED_DISABLED, 0, ft_multiplechoice,
                                        Ptr("Enabled"), 0);
    EXPECT_EQ(result, ft_setsuccess) << name;
    // Integer 0 is the first choice, the one that turns tracking on.
    EXPECT_EQ(EvaluateField(path, FIELD_TRACK_CHANGES_ENABLED_DISABLED, StopRequested).integer, 0) << name;
    const bool coreMade = !hasCore && ReadPackageEntry(path, "docProps/core.xml", &probe);
    const bool settingsMade = !hasSettings && ReadPackageEntry(path, "word/settings.xml", &probe);

    std::u16string everyone = u"|Renamed";
    EXPECT_EQ(ContentSetValueW(U16(path).c_str(), FIELD_TRACKED_CHANGES_AUTHORS, 0, ft_stringw, Ptr(everyone), 0),
              ft_setsuccess)
        << name;
    const std::string authors = EvaluateField(path, FIELD_TRACKED_CHANGES_AUTHORS, StopRequested).text;
    // A document with no tracked changes reports no authors. Otherwise every author must now be
    // the single new name.
    EXPECT_TRUE(authors.empty() || authors == "Renamed") << name << ": " << authors;

    // Every part that parsed before still parses, plus exactly the core or settings part the edits
    // created.
    EXPECT_EQ(parsedParts(path), before + (coreMade ? 1000 : 0) + (settingsMade ? 1 : 0)) << name;
  }
  EXPECT_GT(files, 0);
  ClearDocumentCache();
}

}  // namespace
