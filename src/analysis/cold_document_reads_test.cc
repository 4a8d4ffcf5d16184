// What a cold document costs at the platform seam: opens, read calls and
// the bytes read, for a package small enough to know every byte of.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "analysis/document_cache.h"
#include "analysis/field_evaluation.h"
#include "contract/field_index.h"
#include "package/zip_directory.h"
#include "platform/platform.h"
#include "platform/test_control.h"
#include "support/docx_fixture.h"
#include "support/injected_file_faults.h"

namespace {

std::mutex readsLock;
std::vector<std::pair<uint64_t, uint64_t>> readsSeen;  // offset, size

void RecordRead(uint64_t offset, uint64_t size) {
  std::lock_guard<std::mutex> hold(readsLock);
  readsSeen.emplace_back(offset, size);
}

// Bytes that would not compress: a picture the fields never need, stored
// between the parts they do need, so that reading it shows in the bytes.
std::string NoiseBytes(size_t size) {
  std::mt19937 random(7);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

constexpr size_t kPictureSize = 40000;

FixtureEntries SmallPackage() {
  return DocxWith({
      {"word/document.xml", DocumentXml("<w:p><w:ins w:id=\"1\" w:author=\"Ann\"><w:r><w:t>new</w:t></w:r></w:ins>"
                                        "<w:r><w:rPr><w:vanish/></w:rPr><w:t>hidden</w:t></w:r></w:p>")},
      {"word/media/image1.png", NoiseBytes(kPictureSize)},
      {"word/styles.xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:styles "
       "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"/>"},
      {"word/settings.xml", SettingsXml("<w:trackRevisions/>")},
      {"word/comments.xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:comments "
       "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"/>"},
      {"docProps/core.xml", CoreXml("<dc:title>Small</dc:title>")},
      {"docProps/app.xml", AppXml("<Pages>3</Pages>")},
  });
}

class ColdDocumentReads : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearDocumentCache();
    ClearFileFaults();
    path_ = dir_.File("small.docx");
    ASSERT_TRUE(WriteDocx(path_, SmallPackage()));
    size_ = ReadFileBytes(path_).size();
    std::lock_guard<std::mutex> hold(readsLock);
    readsSeen.clear();
    SetPositionedReadObserverForTests(&RecordRead);
  }
  void TearDown() override {
    SetPositionedReadObserverForTests(nullptr);
    ClearFileFaults();
    ClearDocumentCache();
  }

  // Every field in `order`, as a host asks for a column after another.
  std::vector<FieldValue> AskAll(const std::vector<int>& order) {
    std::vector<FieldValue> values(kFieldCount);
    std::atomic<bool> stop{false};
    for (int field : order) values[static_cast<size_t>(field)] = EvaluateField(path_, field, stop);
    return values;
  }

  static std::vector<int> Forward() {
    std::vector<int> order;
    for (int i = 0; i < kFieldCount; ++i) order.push_back(i);
    return order;
  }

  TempDir dir_;
  std::string path_;
  uint64_t size_ = 0;
};

// No byte of the file is read by two reads, in either open.
void ExpectNoByteReadTwice() {
  std::lock_guard<std::mutex> hold(readsLock);
  std::vector<std::pair<uint64_t, uint64_t>> reads = readsSeen;
  std::sort(reads.begin(), reads.end());
  for (size_t i = 1; i < reads.size(); ++i) {
    EXPECT_LE(reads[i - 1].first + reads[i - 1].second, reads[i].first)
        << "bytes at " << reads[i].first << " read again (read of " << reads[i - 1].second << " at "
        << reads[i - 1].first << ")";
  }
}

TEST_F(ColdDocumentReads, AllFieldsInTwoOpensReadingEachByteOnce) {
  // Whichever field comes first starts what it needs: the properties, or
  // the walk that answers the hidden text and the tracked changes together.
  const std::vector<std::vector<int>> orders = {
      Forward(),
      {FIELD_HIDDEN_TEXT, FIELD_TOTAL_INSERTIONS, FIELD_TITLE},
      {FIELD_TOTAL_INSERTIONS, FIELD_HIDDEN_TEXT, FIELD_TITLE},
  };
  for (const std::vector<int>& order : orders) {
    SCOPED_TRACE("first field " + std::to_string(order.front()));
    ClearDocumentCache();
    {
      std::lock_guard<std::mutex> hold(readsLock);
      readsSeen.clear();
    }
    const PositionedReadTally before = CurrentPositionedReadTally();
    const std::vector<FieldValue> values = AskAll(order);
    const PositionedReadTally cold = CurrentPositionedReadTally();
    EXPECT_EQ(cold.opens - before.opens, 2u);
    EXPECT_LE(cold.reads - before.reads, 8u);
    // The picture is never read but for what the one read at the end of the
    // file takes of it: everything else together is smaller.
    EXPECT_LT(cold.bytes - before.bytes, size_ - kPictureSize + kZipTailReadSize);
    ExpectNoByteReadTwice();
    EXPECT_EQ(values[FIELD_TITLE].text, "Small");
    EXPECT_TRUE(values[FIELD_HIDDEN_TEXT].boolean);
    EXPECT_EQ(values[FIELD_TOTAL_INSERTIONS].integer, 1);

    // Everything cached: the file is not touched again.
    AskAll(Forward());
    const PositionedReadTally warm = CurrentPositionedReadTally();
    EXPECT_EQ(warm.opens, cold.opens);
    EXPECT_EQ(warm.reads, cold.reads);
  }
}

TEST_F(ColdDocumentReads, ASaveBetweenTheTwoOpensIsReadAfresh) {
  std::atomic<bool> stop{false};
  EXPECT_EQ(EvaluateField(path_, FIELD_TITLE, stop).text, "Small");
  // Another program saves the document with a part grown and moved: the
  // directory the load kept describes bytes that are gone.
  FixtureEntries saved = SmallPackage();
  saved.insert(saved.begin() + 1, {"word/header1.xml", NoiseBytes(999)});
  for (auto& entry : saved) {
    if (entry.first == "word/document.xml") {
      entry.second = DocumentXml(
          "<w:p><w:ins w:id=\"1\" w:author=\"Ann\"><w:r><w:t>a</w:t></w:r></w:ins>"
          "<w:ins w:id=\"2\" w:author=\"Bo\"><w:r><w:t>b</w:t></w:r></w:ins></w:p>");
    }
  }
  ASSERT_TRUE(WriteDocx(path_, saved));
  EXPECT_EQ(EvaluateField(path_, FIELD_TOTAL_INSERTIONS, stop).integer, 2);
  EXPECT_FALSE(EvaluateField(path_, FIELD_HIDDEN_TEXT, stop).boolean);
}

TEST_F(ColdDocumentReads, AFailedReadGivesEmptyValuesAndLeavesTheFileAsItWas) {
  const std::string original = ReadFileBytes(path_);
  const std::vector<FieldValue> expected = AskAll(Forward());
  const PositionedReadTally before = CurrentPositionedReadTally();
  ClearDocumentCache();
  AskAll(Forward());
  const int reads = static_cast<int>(CurrentPositionedReadTally().reads - before.reads);
  ASSERT_GT(reads, 1);
  for (int occurrence = 1; occurrence <= reads; ++occurrence) {
    SCOPED_TRACE("read " + std::to_string(occurrence) + " fails");
    ClearDocumentCache();
    InjectFileFault(FileStep::kReadAt, occurrence, FileFault::kFail);
    const std::vector<FieldValue> values = AskAll(Forward());
    EXPECT_TRUE(FileFaultHappened());
    // A value is what the file holds or nothing, never something else.
    for (int field = 0; field < kFieldCount; ++field) {
      const FieldValue& value = values[static_cast<size_t>(field)];
      const FieldValue& full = expected[static_cast<size_t>(field)];
      if (value.kind == FieldValueKind::Empty || field == FIELD_HIDDEN_TEXT ||
          field == FIELD_CONTAINS_TRACKED_CHANGES || value.kind == FieldValueKind::Integer) {
        continue;  // a part that could not be read counts as absent
      }
      EXPECT_EQ(value.text, full.text) << "field " << field;
      EXPECT_EQ(value.dateTime, full.dateTime) << "field " << field;
    }
    ClearFileFaults();
  }
  ClearDocumentCache();
  const std::vector<FieldValue> again = AskAll(Forward());
  for (int field = 0; field < kFieldCount; ++field) {
    EXPECT_EQ(again[static_cast<size_t>(field)].text, expected[static_cast<size_t>(field)].text);
    EXPECT_EQ(again[static_cast<size_t>(field)].integer, expected[static_cast<size_t>(field)].integer);
  }
  EXPECT_EQ(ReadFileBytes(path_), original);
}

// Word stores the settings and comments among the other word parts. The
// walk does not inflate them again (the load kept what they give it), but
// when small it reads over them rather than split its one read in two; a
// large one it leaves out, though that costs it a second read.
TEST_F(ColdDocumentReads, TheWalkReadsOverSmallPartsTheLoadReadAndAroundLargeOnes) {
  const std::string w = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
  const struct Case {
    const char* label;
    size_t settingsNoise;  // bytes of a comment that will not compress, in the settings
    uint64_t walkReads;
  } cases[] = {{"small settings in between", 0, 1}, {"large settings in between", 40000, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto letters = [](size_t size) {
      std::string text;
      for (char byte : NoiseBytes(size)) text += static_cast<char>('a' + static_cast<unsigned char>(byte) % 26);
      return text;
    };
    FixtureEntries entries = DocxWith({
        {"word/document.xml", DocumentXml("<w:p><w:ins w:author=\"Ann\"><w:r><w:t>x</w:t></w:r></w:ins></w:p>")},
        {"word/settings.xml", SettingsXml("<w:trackRevisions/><!--" + letters(c.settingsNoise) + "-->")},
        {"word/comments.xml", "<w:comments " + w + "><w:comment w:id=\"0\"/><w:del w:author=\"Bo\"/></w:comments>"},
        {"word/styles.xml", "<w:styles " + w + "><w:style w:author=\"Cy\"/></w:styles>"},
        // Keeps the parts out of what the read of the end of the file takes along.
        {"word/media/image1.png", NoiseBytes(kPictureSize)},
    });
    ASSERT_TRUE(WriteDocx(path_, entries));
    ClearDocumentCache();
    std::atomic<bool> stop{false};
    EXPECT_EQ(EvaluateField(path_, FIELD_NUMBER_OF_COMMENTS, stop).integer, 1);
    const PositionedReadTally loaded = CurrentPositionedReadTally();
    EXPECT_EQ(EvaluateField(path_, FIELD_TRACKED_CHANGES_AUTHORS, stop).text, "Ann, Bo, Cy");
    const PositionedReadTally walked = CurrentPositionedReadTally();
    EXPECT_EQ(walked.opens - loaded.opens, 1u);
    EXPECT_EQ(walked.reads - loaded.reads, c.walkReads);
  }
}

}  // namespace
