/*
 * Checks the small exports as a host sees them: the field table with names, units, types, flags
 * and sort order, the edges of enumeration and of buffers, the detect string, and which notices
 * set the stop flag and empty the document cache. The cache tests count package reads to tell a
 * cached load from a fresh one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>

#include "analysis/document_cache.h"
#include "contract/exports.h"
#include "platform/test_control.h"
#include "plugin/field_catalogue.h"
#include "plugin/stop_flag.h"
#include "support/document_snapshot.h"
#include "support/docx_fixture.h"

namespace {

// One row as the exports report it; type, flags and sort hold the raw numbers those exports
// return.
struct CatalogueRow {
  int index;
  const char* name;
  const char* units;
  int type;
  int flags;
  int sort;
};

// The whole table as a host sees it through the exports.
const CatalogueRow kRows[] = {
    {0, "Title", "", 11, 1, 1},
    {1, "Subject", "", 11, 1, 1},
    {2, "Author", "", 11, 1, 1},
    {3, "Manager", "", 11, 1, 1},
    {4, "Company", "", 11, 1, 1},
    {5, "Keywords", "", 11, 1, 1},
    {6, "Comments", "", 11, 1, 1},
    {7, "Hyperlink base", "", 11, 1, 1},
    {8, "Template", "", 11, 0, 1},
    {9, "Created", "", 10, 1, -1},
    {10, "Modified", "", 10, 1, -1},
    {11, "Printed", "", 10, 1, -1},
    {12, "Last saved by", "", 11, 1, 1},
    {13, "Revision number", "", 1, 1, -1},
    {14, "Total editing time", "min", 1, 1, -1},
    {15, "Pages", "", 1, 0, -1},
    {16, "Paragraphs", "", 1, 0, -1},
    {17, "Lines", "", 1, 0, -1},
    {18, "Words", "", 1, 0, -1},
    {19, "Characters", "", 1, 0, -1},
    {20, "Compatibility mode", "", 6, 0, 1},
    {21, "Hidden text", "", 6, 0, 1},
    {22, "Number of comments", "", 1, 0, -1},
    {23, "Document protection", "", 11, 17, 1},
    {24, "Auto update styles", "Yes|No", 7, 1, 1},
    {25, "Anonymisation", "No|Personal information|Date and time|Personal information, Date and time", 7, 1, 1},
    {26, "Contains tracked changes", "", 6, 0, 1},
    {27, "Track changes mode", "Enabled|Disabled", 7, 1, 1},
    {28, "Tracked changes authors", "", 11, 17, 1},
    {29, "Total revisions", "", 1, 0, -1},
    {30, "Total insertions", "", 1, 0, -1},
    {31, "Total deletions", "", 1, 0, -1},
    {32, "Total moves", "", 1, 0, -1},
    {33, "Total formatting changes", "", 1, 0, -1},
};

// The buffers start as x so that an unwritten name or unit would show up; the row count must equal
// kFieldCount before the rows are compared.
TEST(EntryPoints, CatalogueEnumeratesAll34RowsInOrder) {
  ASSERT_EQ(std::size(kRows), static_cast<size_t>(kFieldCount));
  for (const CatalogueRow& row : kRows) {
    char name[256] = "x";
    char units[256] = "x";
    EXPECT_EQ(ContentGetSupportedField(row.index, name, units, sizeof name), row.type) << row.index;
    EXPECT_STREQ(name, row.name);
    EXPECT_STREQ(units, row.units);
    EXPECT_EQ(ContentGetSupportedFieldFlags(row.index), row.flags) << row.index;
    EXPECT_EQ(ContentGetDefaultSortOrder(row.index), row.sort) << row.index;
  }
}

TEST(EntryPoints, IndexesOutsideTheCatalogueEndTheEnumeration) {
  char name[64], units[64];
  // The last value is the smallest int, written this way because 2147483648 does not fit an int
  // literal.
  for (int index : {34, -1, 1000, -2147483647 - 1}) {
    EXPECT_EQ(ContentGetSupportedField(index, name, units, sizeof name), 0) << index;
  }
  // For flags, -1 is a request of its own that returns the edit and field-edit flags together.
  EXPECT_EQ(ContentGetSupportedFieldFlags(-1), 17);
  EXPECT_EQ(ContentGetSupportedFieldFlags(34), 0);
  EXPECT_EQ(ContentGetSupportedFieldFlags(-2), 0);
  EXPECT_EQ(ContentGetDefaultSortOrder(100), 1);
  EXPECT_EQ(ContentGetDefaultSortOrder(-1), 1);
}

TEST(EntryPoints, NamesAndUnitsAreCutToTheBuffer) {
  // A maxlen of 5 leaves four characters and the NUL: Last saved by becomes Last, and Yes|No
  // becomes Yes|.
  char name[5] = {}, units[5] = {};
  EXPECT_EQ(ContentGetSupportedField(FIELD_LAST_SAVED_BY, name, units, 5), 11);
  EXPECT_STREQ(name, "Last");
  char choiceName[5], choices[5];
  EXPECT_EQ(ContentGetSupportedField(FIELD_AUTO_UPDATE_STYLES, choiceName, choices, 5), 7);
  EXPECT_STREQ(choices, "Yes|");
  // With room for only one byte, just the terminator is written.
  char one[1] = {'x'};
  char oneUnits[1] = {'x'};
  EXPECT_EQ(ContentGetSupportedField(FIELD_TITLE, one, oneUnits, 1), 11);
  EXPECT_EQ(one[0], '\0');
}

TEST(EntryPoints, DetectStringNeedsRoomForTheWholeExpression) {
  const std::string expected = "EXT=\"DOCX\" | EXT=\"DOCM\" | EXT=\"DOTX\" | EXT=\"DOTM\"";
  const int needed = static_cast<int>(expected.size()) + 1;
  char narrow[64];
  std::memset(narrow, 'x', sizeof narrow);
  // One byte short is refused before anything is written, so the buffer keeps its x.
  EXPECT_EQ(ContentGetDetectString(narrow, needed - 1), 1);
  EXPECT_EQ(narrow[0], 'x');
  EXPECT_EQ(ContentGetDetectString(nullptr, 64), 1);
  EXPECT_EQ(ContentGetDetectString(narrow, needed), 0);
  EXPECT_EQ(std::string(narrow), expected);

  HostChar wide[64];
  wide[0] = u'x';
  EXPECT_EQ(ContentGetDetectStringW(wide, needed - 1), 1);
  // The wide form also refuses a zero or negative size and leaves the buffer as it was.
  EXPECT_EQ(ContentGetDetectStringW(wide, 0), 1);
  EXPECT_EQ(ContentGetDetectStringW(wide, -5), 1);
  EXPECT_EQ(wide[0], u'x');
  EXPECT_EQ(ContentGetDetectStringW(wide, needed), 0);
  EXPECT_EQ(std::u16string(wide), U16(expected));
}

class Notices : public ::testing::Test {
 protected:
  // The cache is cleared so that each test's first load reads the package.
  void SetUp() override {
    ClearDocumentCache();
    ASSERT_TRUE(WriteDocx(path_, MinimalDocxEntries()));
  }
  // Clears the stop flag that the notices set, so that it does not carry into the next test.
  void TearDown() override { ClearStopRequest(); }

  // Loads the file and reports whether that read the package.
  bool ReadsPackage() {
    // A load served from the cache leaves the count unchanged.
    uint64_t before = DocumentLoadCount();
    LoadDocument(path_);
    return DocumentLoadCount() != before;
  }

  TempDir dir_;
  std::string path_ = dir_.File("a.docx");
};

TEST_F(Notices, StopAndUnloadSetTheFlagAndEmptyTheCache) {
  using Notice = void (*)();
  const Notice notices[] = {
      [] { ContentStopGetValue("ignored"); },
      [] { ContentStopGetValueW(u"ignored"); },
      [] { ContentPluginUnloading(); },
  };
  // Each notice starts with the flag clear and the file cached; it must then set the flag and drop
  // the cached document, so that the next load reads again.
  for (Notice notice : notices) {
    ClearStopRequest();
    LoadDocument(path_);
    ASSERT_FALSE(ReadsPackage());
    notice();
    EXPECT_TRUE(IsStopRequested());
    EXPECT_TRUE(ReadsPackage());
  }
}

TEST_F(Notices, OnlyNewDirectoryAndRefreshEmptyTheCache) {
  ASSERT_TRUE(ReadsPackage());
  // The hint and the raw state 3 are ignored, so the document stays cached; new-directory and
  // refresh each empty the cache, and neither sets the stop flag.
  ContentSendStateInformation(contst_showhint, nullptr);
  ContentSendStateInformationW(3, nullptr);
  EXPECT_FALSE(ReadsPackage());
  ContentSendStateInformation(contst_readnewdir, "C:\\");
  EXPECT_TRUE(ReadsPackage());
  ContentSendStateInformationW(contst_refreshpressed, u"C:\\");
  EXPECT_TRUE(ReadsPackage());
  EXPECT_FALSE(IsStopRequested());
}

}  // namespace
