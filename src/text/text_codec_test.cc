/*
 * Checks the text codec against its header's rules through gtest. One table drives UTF-8 decoding,
 * validity and the round trip back. Separate tables cover unpaired UTF-16 surrogates with either
 * replacement, encoding at each length boundary, the first-NUL cut of the host-string conversions,
 * and the looser form check, both whole and fed in pieces.
 */
#include "text/text_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// One U+FFFD as UTF-16, joined with + to spell the expected output of broken sequences.
const std::u16string R(1, static_cast<char16_t>(kReplacementCharacter));

struct Utf8Case {
  const char* what;
  std::string bytes;
  // Each maximal start that could not become a character adds one R, so the count of R is the
  // count checked.
  std::u16string expected;  // UTF-16 with U+FFFD for what is not valid
  bool valid;
};

// One table for the whole rule: what decodes, what is replaced and how many
// U+FFFD a broken sequence gives.
const std::vector<Utf8Case> kUtf8Cases = {
    {"empty", "", u"", true},
    {"ASCII", "plain", u"plain", true},
    {"two bytes", "caf\xC3\xA9", u"caf\u00E9", true},
    {"three bytes", "\xE2\x82\xAC", u"\u20AC", true},
    {"four bytes", "\xF0\x9F\x98\x80", u"\U0001F600", true},
    {"the last code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF", true},
    {"U+FFFD itself", "\xEF\xBF\xBD", R, true},
    {"NUL inside", std::string("a\0b", 3), std::u16string(u"a\0b", 3), true},
    {"overlong slash", "\xC0\xAF", R + R, false},
    {"overlong NUL", "\xC0\x80", R + R, false},
    {"overlong three bytes", "\xE0\x80\xAF", R + R + R, false},
    {"overlong four bytes", "\xF0\x80\x80\xAF", R + R + R + R, false},
    {"high surrogate in UTF-8", "\xED\xA0\x80", R + R + R, false},
    {"low surrogate in UTF-8", "x\xED\xBF\xBFy", u"x" + R + R + R + u"y", false},
    {"surrogate pair in UTF-8", "\xED\xA0\xBD\xED\xB8\x80", R + R + R + R + R + R, false},
    {"above U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R, false},
    {"five-byte lead", "\xF8\x88\x80\x80\x80", R + R + R + R + R, false},
    {"lead F5", "\xF5\x80\x80\x80", R + R + R + R, false},
    {"byte FF",
     "a\xFF"
     "b",
     u"a" + R + u"b", false},
    {"stray continuation", "\x80z", R + u"z", false},
    {"cut two-byte sequence at the end", "b\xC3", u"b" + R, false},
    {"cut three-byte sequence at the end", "\xE2\x82", R, false},
    {"cut four-byte sequence before ASCII",
     "\xF0\x9F\x98"
     "A",
     R + u"A", false},
    {"cut sequence before another", "\xE2\x82\xC3\xA9", R + u"\u00E9", false},
    {"lead before a non-continuation", "\xE2(\xA1", R + u"(" + R, false},
};

TEST(TextCodec, Utf8DecodesByOneRule) {
  for (const Utf8Case& c : kUtf8Cases) {
    std::u16string wide;
    AppendUtf8AsUtf16(c.bytes, &wide);
    EXPECT_EQ(wide, c.expected) << c.what;
    EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.what;
    // Valid text comes back byte for byte.
    if (c.valid) {
      // WideToUtf8 stops at the first NUL, so the expected bytes are cut there too: "a\0b" must
      // come back as "a". With no NUL, find gives npos and substr keeps the whole text.
      EXPECT_EQ(WideToUtf8(wide), c.bytes.substr(0, c.bytes.find('\0'))) << c.what;
    }
  }
}

TEST(TextCodec, Utf16UnpairedSurrogatesAreReplaced) {
  const struct {
    const char* what;
    std::u16string units;
    std::string expected;
  } cases[] = {
      {"pair", u"\U0001F600", "\xF0\x9F\x98\x80"},
      {"high alone at the end", std::u16string({u'x', 0xD800}), "x\xEF\xBF\xBD"},
      {"low alone", std::u16string({0xDC00, u'x'}), "\xEF\xBF\xBDx"},
      {"two highs, then a low", std::u16string({0xD83D, 0xD83D, 0xDE00}), "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
      {"low before high", std::u16string({0xDE00, 0xD83D}), "\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WideToUtf8(c.units), c.expected) << c.what;
    std::string narrow;
    // The same cases are run again with '?' in place of U+FFFD, as a code page's default character
    // would be.
    AppendUtf16AsUtf8(c.units, &narrow, U'?');
    std::string questioned = c.expected;
    // Turns every three-byte U+FFFD of the expected text into '?', so "x\xEF\xBF\xBD" becomes "x?"
    // and one table serves both calls.
    for (size_t at; (at = questioned.find("\xEF\xBF\xBD")) != std::string::npos;) questioned.replace(at, 3, "?");
    EXPECT_EQ(narrow, questioned) << c.what;
  }
}

// 0x7FF, 0xFFFF and 0x10000 sit at the last two-byte, last three-byte and first four-byte values,
// so each length change is crossed.
TEST(TextCodec, EncodesEveryCodePointItCan) {
  const struct {
    char32_t c;
    std::string utf8;
  } cases[] = {
      {0x41, "A"},
      {0x7FF, "\xDF\xBF"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0xD800, "\xED\xA0\x80"},  // its own form, for a check to name
      {0x110000, ""},
  };
  for (const auto& c : cases) {
    std::string out;
    AppendUtf8(c.c, &out);
    EXPECT_EQ(out, c.utf8) << std::hex << static_cast<unsigned>(c.c);
  }
  std::u16string wide;
  AppendUtf16(0x1F600, &wide);
  EXPECT_EQ(wide, std::u16string({0xD83D, 0xDE00}));
}

TEST(TextCodec, HostStringsEndAtTheirFirstNul) {
  std::u16string wide;
  // Unlike AppendUtf8AsUtf16, which keeps the NUL of "a\0b", these conversions stop at the first
  // NUL, so "cd" is dropped.
  ASSERT_TRUE(Utf8ToWide(std::string("ab\0cd", 5), &wide));
  EXPECT_EQ(wide, u"ab");
  EXPECT_EQ(WideToUtf8(std::u16string(u"ab\0cd", 5)), "ab");
}

// The encoding guess is looser than validity: only the byte pattern counts.
TEST(TextCodec, Utf8FormTellsUtf8FromALegacyCodePage) {
  // "caf\xE9" fails because E9 is read as a lead still owed two continuations at the end.
  // "\xE2\x28\xA1" fails because a lead meets a non-continuation.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"", true},
      {"plain", true},
      {"caf\xC3\xA9", true},
      {"\xE2\x82\xAC", true},
      {"\xF0\x9F\x98\x80", true},
      {"\xC0\x80", true},  // overlong forms are not looked for
      {"\xED\xA0\x80", true},
      {"caf\xE9", false},
      {"\xC3", false},
      {"\xE2\x82", false},
      {"\x80", false},
      {"\xE2\x28\xA1", false},
      {"\xF8\x88\x80\x80\x80", false},
      {"\xFF", false},
  };
  for (const auto& [bytes, form] : cases) {
    EXPECT_EQ(HasUtf8Form(bytes), form) << "bytes of size " << bytes.size();
    // In pieces of any size, the same answer.
    for (size_t piece = 1; piece <= 3; ++piece) {
      // A fresh check for each piece size. Its pending continuation count must carry across Add
      // calls so that sequences split between pieces still pass.
      Utf8FormCheck check;
      for (size_t at = 0; at < bytes.size(); at += piece)
        check.Add(bytes.data() + at, std::min(piece, bytes.size() - at));
      EXPECT_EQ(check.HasUtf8Form(), form) << "bytes of size " << bytes.size() << " in pieces of " << piece;
    }
  }
  // Runs of ASCII are passed over many bytes a step: a byte with its top
  // bit at any place of a long run, on either side of a step's edge, is
  // still looked at.
  for (size_t at = 0; at < 40; ++at) {
    for (const std::string& mark : {std::string("\xE9"), std::string("\xC3\xA9")}) {
      std::string bytes(40, 'a');
      bytes.replace(at, 1, mark);
      // Only "\xC3\xA9" is a whole sequence. A lone E9 leaves continuations owed or meets an 'a',
      // so it must fail.
      const bool form = mark.size() == 2;
      EXPECT_EQ(HasUtf8Form(bytes), form) << "mark at " << at;
      Utf8FormCheck check;
      // A split after 7 bytes puts a piece edge off any eight-byte step. With the mark at 6, the
      // two bytes C3 and A9 fall into different pieces.
      check.Add(bytes.data(), 7);
      check.Add(bytes.data() + 7, bytes.size() - 7);
      EXPECT_EQ(check.HasUtf8Form(), form) << "mark at " << at << ", in two pieces";
    }
  }
}

}  // namespace
