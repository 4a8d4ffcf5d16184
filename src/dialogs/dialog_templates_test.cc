/*
 * Checks the two dialog templates by parsing them back the way the dialog manager reads them.
 * Parse walks the header and the six items with Reader and records each item's offset and where
 * the template ends. ExpectTemplate compares every field with the expected layout, checks that
 * each item starts on a 4-byte offset, and checks that the rest of the buffer is still zero. The
 * last test rebuilds one template after building the other and compares the bytes.
 */
#include "dialogs/dialog_templates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Item {
  uint32_t style;
  int x, y, width, height, id;
  std::u16string className, text;
  size_t offset;
};

struct Parsed {
  uint32_t style;
  int count, width, height, pointSize;
  std::u16string title, font;
  std::vector<Item> items;
  size_t end;
};

// Reads a template the way the system's dialog manager does.
class Reader {
 public:
  explicit Reader(const unsigned char* bytes) : bytes_(bytes) {}
  // Reads low byte first, the same order DialogTemplateWriter::Word writes in.
  uint16_t Word() {
    uint16_t v = static_cast<uint16_t>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  uint32_t DoubleWord() {
    uint32_t low = Word();
    return low | (static_cast<uint32_t>(Word()) << 16);
  }
  // Reads UTF-16 units up to the terminating zero word, which it consumes but does not keep.
  std::u16string Text() {
    std::u16string s;
    while (char16_t c = Word()) s.push_back(c);
    return s;
  }
  // Public so that Parse can test alignment and record item offsets.
  size_t pos_ = 0;

 private:
  const unsigned char* bytes_;
};

Parsed Parse(const void* tmpl) {
  Reader r(static_cast<const unsigned char*>(tmpl));
  Parsed p;
  p.style = r.DoubleWord();
  EXPECT_EQ(r.DoubleWord(), 0u);
  p.count = r.Word();
  EXPECT_EQ(r.Word(), 0);
  EXPECT_EQ(r.Word(), 0);
  p.width = r.Word();
  p.height = r.Word();
  EXPECT_EQ(r.Word(), 0) << "menu";
  EXPECT_EQ(r.Word(), 0) << "class";
  p.title = r.Text();
  p.pointSize = r.Word();
  p.font = r.Text();
  for (int i = 0; i < p.count; ++i) {
    // Skips the zero word that pads to the next 4-byte offset; the header of the rename template
    // ends at 78, so its first item sits at 80.
    if (r.pos_ % 4) {
      EXPECT_EQ(r.Word(), 0) << "padding";
    }
    Item item;
    // Taken after the padding, so ExpectTemplate can check that the item itself is aligned.
    item.offset = r.pos_;
    item.style = r.DoubleWord();
    EXPECT_EQ(r.DoubleWord(), 0u);
    // Coordinates are read back as signed 16-bit values, matching the int16_t that AppendItem
    // takes.
    item.x = static_cast<int16_t>(r.Word());
    item.y = static_cast<int16_t>(r.Word());
    item.width = static_cast<int16_t>(r.Word());
    item.height = static_cast<int16_t>(r.Word());
    item.id = r.Word();
    item.className = r.Text();
    item.text = r.Text();
    EXPECT_EQ(r.Word(), 0) << "creation data";
    p.items.push_back(item);
  }
  p.end = r.pos_;
  return p;
}

// The WS_TABSTOP bit, which the expected styles below leave out and the comparison adds back for
// every non-label control.
constexpr uint32_t kTabStop = 0x00010000;

struct ExpectedItem {
  const char16_t* className;
  int id, x, y, width, height;
  uint32_t style;
  const char16_t* text;
};

void ExpectTemplate(const void* tmpl, const char16_t* title, int width, int height,
                    const std::vector<ExpectedItem>& expected, size_t size) {
  const Parsed p = Parse(tmpl);
  // Nothing is written past the template's end: the rest of the buffer stays
  // as each build clears it.
  const auto* bytes = static_cast<const unsigned char*>(tmpl);
  // Every byte from the template's end to the buffer's end must be zero.
  EXPECT_EQ(std::count(bytes + p.end, bytes + kDialogTemplateBufferSize, 0),
            static_cast<std::ptrdiff_t>(kDialogTemplateBufferSize - p.end));
  // WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_CENTER | DS_MODALFRAME | DS_SETFONT.
  EXPECT_EQ(p.style, 0x80C808C0u);
  EXPECT_EQ(p.count, 6);
  EXPECT_EQ(p.width, width);
  EXPECT_EQ(p.height, height);
  EXPECT_EQ(p.title, title);
  EXPECT_EQ(p.pointSize, 8);
  EXPECT_EQ(p.font, u"MS Shell Dlg");
  // The exact length catches an extra or missing word anywhere, including padding.
  EXPECT_EQ(p.end, size);
  ASSERT_EQ(p.items.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const Item& got = p.items[i];
    const ExpectedItem& want = expected[i];
    EXPECT_EQ(got.offset % 4, 0u) << i;
    EXPECT_EQ(got.className, want.className) << i;
    EXPECT_EQ(got.id, want.id) << i;
    EXPECT_EQ(got.x, want.x) << i;
    EXPECT_EQ(got.y, want.y) << i;
    EXPECT_EQ(got.width, want.width) << i;
    EXPECT_EQ(got.height, want.height) << i;
    EXPECT_EQ(got.text, want.text) << i;
    // Labels are not tab stops; every input control and button is.
    bool isLabel = std::u16string(want.className) == u"STATIC";
    EXPECT_EQ(got.style, want.style | (isLabel ? 0 : kTabStop)) << i;
  }
}

TEST(DialogTemplates, RenameAuthorLayout) {
  const void* t = BuildRenameAuthorTemplate();
  EXPECT_EQ(reinterpret_cast<uintptr_t>(t) % 4, 0u);
  // The expected styles already include WS_CHILD | WS_VISIBLE (0x50000000); the edits add
  // WS_BORDER and ES_AUTOHSCROLL, and the default OK button adds BS_DEFPUSHBUTTON. 424 bytes is a
  // 78-byte header, 2 bytes of padding and 344 bytes of items.
  ExpectTemplate(t, u"Rename Author", 260, 120,
                 {
                     {u"STATIC", 301, 7, 7, 246, 8, 0x50000000, u"Old author name (leave blank to rename all):"},
                     {u"EDIT", 101, 7, 18, 246, 14, 0x50800080, u""},
                     {u"STATIC", 302, 7, 40, 246, 8, 0x50000000, u"New author name:"},
                     {u"EDIT", 102, 7, 51, 246, 14, 0x50800080, u""},
                     {u"BUTTON", 1, 148, 80, 50, 14, 0x50000001, u"OK"},
                     {u"BUTTON", 2, 203, 80, 50, 14, 0x50000000, u"Cancel"},
                 },
                 424);
}

TEST(DialogTemplates, ProtectionLayout) {
  const void* t = BuildProtectionTemplate();
  ExpectTemplate(t, u"Document protection", 240, 105,
                 {
                     {u"STATIC", 303, 7, 7, 226, 8, 0x50000000, u"Restriction type:"},
                     {u"COMBOBOX", 201, 7, 18, 226, 80, 0x50200003, u""},
                     {u"STATIC", 202, 7, 50, 226, 8, 0x50000000, u"Password:"},
                     {u"EDIT", 203, 7, 61, 226, 14, 0x508000A0, u""},
                     {u"BUTTON", 1, 130, 83, 50, 14, 0x50000001, u"OK"},
                     {u"BUTTON", 2, 183, 83, 50, 14, 0x50000000, u"Cancel"},
                 },
                 380);
}

// The protection template is copied, the rename template is built into its own buffer, and the
// protection template is rebuilt. Equal bytes show that neither build writes into the other's
// buffer and that no state carries over between builds.
TEST(DialogTemplates, RebuildingGivesIdenticalBytes) {
  std::vector<unsigned char> first(kDialogTemplateBufferSize);
  std::memcpy(first.data(), BuildProtectionTemplate(), first.size());
  BuildRenameAuthorTemplate();
  EXPECT_EQ(std::memcmp(first.data(), BuildProtectionTemplate(), first.size()), 0);
}

}  // namespace
