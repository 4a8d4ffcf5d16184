// Every field of every real document of the corpus, read twice.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "analysis/dates.h"
#include "analysis/document_cache.h"
#include "analysis/field_evaluation.h"
#include "plugin/field_catalogue.h"
#include "plugin/stop_flag.h"
#include "support/corpus.h"
#include "support/field_value_text.h"

namespace {

namespace fs = std::filesystem;

// Every field index from 0 to kFieldCount - 1, in catalogue order and shown as text, so two reads
// compare as whole vectors.
std::vector<std::string> AllFields(const std::string& path) {
  std::vector<std::string> values;
  for (int field = 0; field < kFieldCount; ++field) values.push_back(Show(EvaluateField(path, field, StopRequested)));
  return values;
}

class FieldEvaluationCorpusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = CorpusDir();
    // Skipped, not failed, when no corpus is present.
    if (!CorpusFolderExists(dir)) GTEST_SKIP() << "corpus folder not found (set QUILLET_CORPUS): " << dir;
    files = CorpusFiles(dir);
    if (files.empty()) GTEST_SKIP() << "no .docx files in " << dir;
    // A pending stop would turn revision fields into no value, and a kept record would hide the
    // first load, so both are cleared.
    ClearStopRequest();
    ClearDocumentCache();
  }
  void TearDown() override { ClearDocumentCache(); }

  std::string dir;
  std::vector<std::string> files;
};

TEST_F(FieldEvaluationCorpusTest, EveryFieldIsStableAcrossReads) {
  std::map<std::string, std::vector<std::string>> first;
  // The first pass fills the map with one vector per file.
  for (const std::string& path : files) first[path] = AllFields(path);
  // Again from a cold cache, and then once more from the warm one.
  ClearDocumentCache();
  for (const std::string& path : files) {
    // The first read after the clear loads each file anew, and the second is answered from the
    // record that read kept. Both must match the first pass.
    EXPECT_EQ(AllFields(path), first[path]) << path;
    EXPECT_EQ(AllFields(path), first[path]) << path;
  }
}

// Values checked by hand in the parts of these files.
TEST_F(FieldEvaluationCorpusTest, KnownValues) {
  // One file relative to the corpus folder, one field, and its expected shown value.
  struct Known {
    const char* file;
    int field;
    std::string value;
  };
  // Each value is a kind, a colon and the value; dates are shown in UTC with a Z suffix.
  const Known known[] = {
      {"python-docx/doc-coreprops.docx", FIELD_TITLE, "text:Title"},
      {"python-docx/doc-coreprops.docx", FIELD_AUTHOR, "text:Steve Canny"},
      {"python-docx/doc-coreprops.docx", FIELD_KEYWORDS, "text:key; word; keyword"},
      {"python-docx/doc-coreprops.docx", FIELD_COMMENTS, "text:Description"},
      {"python-docx/doc-coreprops.docx", FIELD_CREATED, "date:2014-12-13T22:02:00Z"},
      {"python-docx/doc-coreprops.docx", FIELD_PRINTED, "date:2014-12-13T22:02:42Z"},
      {"python-docx/doc-coreprops.docx", FIELD_REVISION_NUMBER, "int:2"},
      {"python-docx/doc-coreprops.docx", FIELD_TEMPLATE, "text:Normal.dotm"},
      {"python-docx/doc-coreprops.docx", FIELD_TOTAL_EDITING_TIME, "int:4"},
      {"python-docx/doc-coreprops.docx", FIELD_WORDS, "empty"},  // written as 0
      {"python-docx/doc-coreprops.docx", FIELD_MANAGER, "empty"},
      {"python-docx/doc-coreprops.docx", FIELD_COMPATIBILITY_MODE, "bool:1"},  // mode 14
      {"pandoc/comments.docx", FIELD_NUMBER_OF_COMMENTS, "int:5"},
      {"pandoc/comments.docx", FIELD_TITLE, "empty"},
      {"pandoc/comments.docx", FIELD_COMPANY, "text:Johns Hopkins University"},
      {"pandoc/comments.docx", FIELD_CHARACTERS, "int:122"},
      {"pandoc/comments.docx", FIELD_MODIFIED, "date:2016-06-23T13:59:00Z"},
      {"pandoc/dummy_item_after_list_item.docx", FIELD_ANONYMISATION, "int:3"},
      {"pandoc/paragraph_insertion_deletion.docx", FIELD_COMPATIBILITY_MODE, "bool:0"},  // mode 15
      {"pandoc/paragraph_insertion_deletion.docx", FIELD_TRACK_CHANGES_ENABLED_DISABLED, "int:0"},
      {"pandoc/paragraph_insertion_deletion.docx", FIELD_CONTAINS_TRACKED_CHANGES, "bool:1"},
      {"pandoc/paragraph_insertion_deletion.docx", FIELD_TRACKED_CHANGES_AUTHORS, "text:Seeley, Jason"},
      {"pandoc/paragraph_insertion_deletion.docx", FIELD_TOTAL_INSERTIONS, "int:1"},
      {"pandoc/paragraph_insertion_deletion.docx", FIELD_TOTAL_DELETIONS, "int:1"},
      {"pandoc/paragraph_insertion_deletion.docx", FIELD_TOTAL_REVISIONS, "int:2"},
      {"pandoc/track_changes_move.docx", FIELD_TOTAL_MOVES, "int:1"},
      {"pandoc/track_changes_move.docx", FIELD_TOTAL_REVISIONS, "int:1"},
      {"pandoc/track_changes_move.docx", FIELD_CONTAINS_TRACKED_CHANGES, "bool:1"},
      {"pandoc/track_changes_move.docx", FIELD_TRACKED_CHANGES_AUTHORS, "text:Jesse Rosenthal"},  // the move's author
      {"python-docx/doc-default.docx", FIELD_CONTAINS_TRACKED_CHANGES, "bool:0"},
      {"python-docx/doc-default.docx", FIELD_DOCUMENT_PROTECTION, "text:No protection"},
  };
  // A missing file counts as a failure and the loop goes on, so the remaining entries are still
  // checked.
  for (const Known& k : known) {
    const std::string path = dir + "/" + k.file;
    std::error_code ec;
    // u8path reads the path as UTF-8, and the error_code overload keeps exists from throwing.
    if (!fs::exists(fs::u8path(path), ec)) {
      ADD_FAILURE() << "missing corpus file " << path;
      continue;
    }
    // The failure message names the field through the catalogue entry at the same index.
    EXPECT_EQ(Show(EvaluateField(path, k.field, StopRequested)), k.value)
        << k.file << " " << FieldCatalogue[k.field].name;
  }
}

}  // namespace
