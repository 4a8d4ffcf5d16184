/*
 * Checks that exactly the four extensions count, in any letter case and only at the very end of
 * the path.
 */
#include "package/word_package_names.h"

#include <gtest/gtest.h>

TEST(WordPackageNames, TheFourKindsInAnyCaseAndNothingElse) {
  const struct {
    const char* name;
    bool word;
  } cases[] = {
      {"report.docx", true},
      {"macros.docm", true},
      {"letter.dotx", true},
      {"macro template.dotm", true},
      {"SHOUT.DOCX", true},
      {"Mixed.DoTm", true},
      {"dir.docx/inner.docm", true},
      {".docx", true},
      {"report.doc", false},
      {"report.docxx", false},
      {"report.xlsx", false},
      {"report.dotx.bak", false},
      {"docx", false},
      {"", false},
      {"report.d\xc3\xb6"
       "cx",
       false},
  };
  // The label shows which case failed; "dir.docx/inner.docm" passing shows that only the end of
  // the whole path is looked at.
  for (const auto& c : cases) EXPECT_EQ(IsWordPackageName(c.name), c.word) << c.name;
}
