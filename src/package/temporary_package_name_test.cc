#include "package/temporary_package_name.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

std::string Repeat(const std::string& piece, size_t times) {
  std::string text;
  for (size_t i = 0; i < times; ++i) text += piece;
  return text;
}

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Names that fill the limit with characters of each UTF-8 width, so that the
// cut falls inside a character for some suffix lengths.
const std::vector<std::pair<const char*, std::string>> kLongNames = {
    {"ASCII", Repeat("n", 250) + ".docx"},
    {"two-byte characters", Repeat("\xC3\xA9", 125) + ".docx"},
    {"three-byte characters", Repeat("\xE2\x82\xAC", 83) + ".docx"},
    {"four-byte characters", Repeat("\xF0\x9F\x98\x80", 62) + ".docx"},
    {"bytes that are no UTF-8", Repeat("\x80", 250) + ".docx"}};

TEST(TemporaryPackageName, AppendsProcessTickAndAttemptToTheName) {
  EXPECT_EQ(TemporaryPackageName("a.docx", 1234, 5678, 0), "a.docx.1234.5678.tmp");
  EXPECT_EQ(TemporaryPackageName("a.docx", 1234, 5678, 3), "a.docx.1234.5678.3.tmp");
  EXPECT_EQ(TemporaryPackagePath("/some/folder/a.docx", 1, 2, 0), "/some/folder/a.docx.1.2.tmp");
  EXPECT_EQ(TemporaryPackagePath("a.docx", 1, 2, 0), "a.docx.1.2.tmp");
#if defined(_WIN32)
  EXPECT_EQ(TemporaryPackagePath("C:\\folder\\a.docx", 1, 2, 0), "C:\\folder\\a.docx.1.2.tmp");
#else
  // A backslash is part of a POSIX name, not a separator.
  const std::string name = Repeat("\\", 240) + ".docx";
  EXPECT_EQ(TemporaryPackagePath("/f/" + name, 1, 2, 0), "/f/" + TemporaryPackageName(name, 1, 2, 0));
  EXPECT_LE(TemporaryPackageName(name, 1, 2, 0).size(), kTemporaryNameMaxBytes);
#endif
}

TEST(TemporaryPackageName, ALongNameIsCutOnACharacterBoundaryToFitTheLimit) {
  for (const auto& [what, name] : kLongNames) {
    SCOPED_TRACE(what);
    ASSERT_LE(name.size(), kTemporaryNameMaxBytes);
    for (uint32_t value : {0u, 7u, 123456u, UINT32_MAX}) {
      for (unsigned attempt : {0u, 1u, 99u}) {
        const std::string temporary = TemporaryPackageName(name, value, value, attempt);
        SCOPED_TRACE(temporary);
        EXPECT_LE(temporary.size(), kTemporaryNameMaxBytes);
        EXPECT_GE(temporary.size(), kTemporaryNameMaxBytes - 3);  // cut no further than a character needs
        const size_t mark = temporary.rfind('~');
        ASSERT_NE(mark, std::string::npos);
        // The kept part is the start of the name and ends between characters.
        EXPECT_EQ(name.compare(0, mark, temporary, 0, mark), 0);
        if (std::string(what) != "bytes that are no UTF-8") {
          EXPECT_FALSE(IsContinuationByte(name[mark]));
        }
        EXPECT_TRUE(IsTemporaryPackageNameOf(name, temporary));
        EXPECT_EQ(TemporaryPackagePath("/f/" + name, value, value, attempt), "/f/" + temporary);
      }
    }
  }
  // A name one byte short of needing the cut is kept whole.
  const std::string fits = Repeat("f", kTemporaryNameMaxBytes - 14);
  EXPECT_EQ(TemporaryPackageName(fits, 1234, 5678, 0), fits + ".1234.5678.tmp");
  EXPECT_EQ(TemporaryPackageName(fits + "x", 1234, 5678, 0).find('~'), kTemporaryNameMaxBytes - 23);
}

TEST(TemporaryPackageName, TwoLongNamesWithTheSameStartGetNamesOfTheirOwn) {
  const std::string first = Repeat("s", 245) + "-one.docx";
  const std::string second = Repeat("s", 245) + "-two.docx";
  const std::string temporary = TemporaryPackageName(first, 1, 2, 0);
  EXPECT_NE(temporary, TemporaryPackageName(second, 1, 2, 0));
  EXPECT_TRUE(IsTemporaryPackageNameOf(first, temporary));
  EXPECT_FALSE(IsTemporaryPackageNameOf(second, temporary));
}

TEST(TemporaryPackageName, RecognisesOnlyNamesMadeForTheDocument) {
  struct Case {
    const char* document;
    const char* candidate;
    bool made;
  } cases[] = {
      {"a.docx", "a.docx.1234.5678.tmp", true},
      {"a.docx", "a.docx.0.0.tmp", true},
      {"a.docx", "a.docx.4294967295.4294967295.99.tmp", true},
      {"a.docx", "a.docx.1.2.3.tmp", true},
      // A document whose own name ends in numbers.
      {"a.docx.1", "a.docx.1.2.3.tmp", true},
      {"a.1.2", "a.1.2.3.4.tmp", true},
      {"a.docx", "a.docx", false},
      {"a.docx", "b.docx.1.2.tmp", false},
      {"a.doc", "a.docx.1.2.tmp", false},
      {"a.docx", "a.doc.1.2.tmp", false},
      {"a.docx", "a.docx.1.tmp", false},
      {"a.docx", "a.docx.1.2.tmp.tmp", false},
      {"a.docx", "a.docx.1.2.TMP", false},
      {"a.docx", "a.docx.1.2.0.tmp", false},  // the first attempt has no number
      {"a.docx", "a.docx.01.2.tmp", false},   // never written with a leading zero
      {"a.docx", "a.docx.1.x2.tmp", false},
      {"a.docx", "a.docx.-1.2.tmp", false},
      {"a.docx", "a.docx.4294967296.2.tmp", false},  // more than a process id holds
      {"a.docx", "a.docx..1.2.tmp", false},
      {"a.docx", ".tmp", false},
      {"", ".1.2.tmp", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsTemporaryPackageNameOf(c.document, c.candidate), c.made) << c.document << " / " << c.candidate;
  }
  // The shortened form belongs to its own document only.
  const std::string name = Repeat("n", 250) + ".docx";
  const std::string temporary = TemporaryPackageName(name, 77, 88, 2);
  EXPECT_TRUE(IsTemporaryPackageNameOf(name, temporary));
  EXPECT_FALSE(IsTemporaryPackageNameOf(name.substr(1), temporary));
  EXPECT_FALSE(IsTemporaryPackageNameOf(name, temporary.substr(1)));
  EXPECT_FALSE(IsTemporaryPackageNameOf(temporary.substr(0, temporary.rfind('~')), temporary));
}

}  // namespace
