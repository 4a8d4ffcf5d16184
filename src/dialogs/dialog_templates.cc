/*
 * Builds the two dialog templates as little-endian bytes in fixed process-wide buffers, in the
 * layout that DialogBoxIndirectParamW reads. StartTemplate clears a buffer and writes the dialog
 * header, title and font, and each builder then appends its controls through DialogTemplateWriter.
 * Because every build first zeroes its whole buffer and writes the same sequence, rebuilding gives
 * identical bytes. The count of six in the header has to match the six AppendItem calls in each
 * builder.
 */
#include "dialogs/dialog_templates.h"

#include <cstring>

namespace {

// Window and control styles, spelled out so the template builds on every
// platform (its bytes are tested natively too).
constexpr uint32_t kWsPopup = 0x80000000;
constexpr uint32_t kWsChild = 0x40000000;
constexpr uint32_t kWsVisible = 0x10000000;
constexpr uint32_t kWsCaption = 0x00C00000;
constexpr uint32_t kWsSysMenu = 0x00080000;
constexpr uint32_t kWsBorder = 0x00800000;
constexpr uint32_t kWsVScroll = 0x00200000;
constexpr uint32_t kWsTabStop = 0x00010000;
constexpr uint32_t kDsCenter = 0x0800;
constexpr uint32_t kDsModalFrame = 0x80;
constexpr uint32_t kDsSetFont = 0x40;
constexpr uint32_t kEsPassword = 0x20;
constexpr uint32_t kEsAutoHScroll = 0x80;
constexpr uint32_t kCbsDropDownList = 0x3;
constexpr uint32_t kBsDefPushButton = 0x1;
constexpr uint16_t kIdOk = 1;
constexpr uint16_t kIdCancel = 2;

// 0x80C808C0; DS_SETFONT is what makes the point size and typeface follow the title in the header.
constexpr uint32_t kDialogStyle = kWsPopup | kWsCaption | kWsSysMenu | kDsCenter | kDsModalFrame | kDsSetFont;

// The 4-byte alignment keeps the header, and so every item the writer pads to a 4-byte offset, on
// a DWORD boundary in memory. The test checks that the returned pointer is aligned.
alignas(4) unsigned char renameBuffer[kDialogTemplateBufferSize];
alignas(4) unsigned char protectionBuffer[kDialogTemplateBufferSize];

DialogTemplateWriter StartTemplate(unsigned char* buffer, uint16_t width, uint16_t height, const char16_t* title) {
  // Zeroing the whole buffer, not just the new length, leaves the bytes past the template as zero
  // whatever an earlier build wrote there.
  std::memset(buffer, 0, kDialogTemplateBufferSize);
  DialogTemplateWriter writer{buffer, 0};
  writer.DoubleWord(kDialogStyle);
  writer.DoubleWord(0);
  // The item count; both builders append exactly six controls. The x and y words after it stay 0,
  // and DS_CENTER places the dialog.
  writer.Word(6);
  writer.Word(0);
  writer.Word(0);
  writer.Word(width);
  writer.Word(height);
  writer.Word(0);  // no menu
  writer.Word(0);  // the standard dialog class
  writer.Text(title);
  writer.Word(8);
  writer.Text(u"MS Shell Dlg");
  return writer;
}

}  // namespace

// Writes low byte first, whatever the host's byte order, so natively built tests see the bytes
// Windows reads.
void DialogTemplateWriter::Word(uint16_t value) {
  buffer[position] = static_cast<unsigned char>(value);
  buffer[position + 1] = static_cast<unsigned char>(value >> 8);
  position += 2;
}

void DialogTemplateWriter::DoubleWord(uint32_t value) {
  Word(static_cast<uint16_t>(value));
  Word(static_cast<uint16_t>(value >> 16));
}

// Writes every UTF-16 unit and then a terminating zero word, so an empty text takes one zero word
// and a class name is stored as a string, not an ordinal.
void DialogTemplateWriter::Text(const char16_t* text) {
  for (; *text; ++text) Word(static_cast<uint16_t>(*text));
  Word(0);
}

// Every write is whole words, so the position is always even and a single zero word reaches the
// boundary. For the rename header, which ends at 78, one word pads it to 80.
void DialogTemplateWriter::AlignToDoubleWord() {
  if (position % 4 != 0) Word(0);
}

// Item layout: style, extended style 0, x, y, width, height, id, class, text, then a zero
// creation-data word. For example, the first rename label takes 18 + 14 + 90 + 2 = 124 bytes, from
// 80 to 204.
void DialogTemplateWriter::AppendItem(uint32_t style, int16_t x, int16_t y, int16_t width, int16_t height, uint16_t id,
                                      const char16_t* className, const char16_t* text) {
  AlignToDoubleWord();
  DoubleWord(style | kWsChild | kWsVisible);
  DoubleWord(0);
  Word(static_cast<uint16_t>(x));
  Word(static_cast<uint16_t>(y));
  Word(static_cast<uint16_t>(width));
  Word(static_cast<uint16_t>(height));
  Word(id);
  Text(className);
  Text(text);
  Word(0);  // no creation data
}

// Input controls and buttons are tab stops: without them the keyboard focus
// lands on a label and Tab goes nowhere.
const void* BuildRenameAuthorTemplate() {
  // Dialog units throughout; the build ends at 424 bytes.
  DialogTemplateWriter w = StartTemplate(renameBuffer, 260, 120, u"Rename Author");
  w.AppendItem(0, 7, 7, 246, 8, kOldAuthorLabel, u"STATIC", u"Old author name (leave blank to rename all):");
  w.AppendItem(kWsBorder | kEsAutoHScroll | kWsTabStop, 7, 18, 246, 14, kOldAuthorEdit, u"EDIT", u"");
  w.AppendItem(0, 7, 40, 246, 8, kNewAuthorLabel, u"STATIC", u"New author name:");
  w.AppendItem(kWsBorder | kEsAutoHScroll | kWsTabStop, 7, 51, 246, 14, kNewAuthorEdit, u"EDIT", u"");
  w.AppendItem(kBsDefPushButton | kWsTabStop, 148, 80, 50, 14, kIdOk, u"BUTTON", u"OK");
  w.AppendItem(kWsTabStop, 203, 80, 50, 14, kIdCancel, u"BUTTON", u"Cancel");
  return renameBuffer;
}

// Six controls as in the rename dialog; the password edit adds ES_PASSWORD, and this build ends at
// 380 bytes.
const void* BuildProtectionTemplate() {
  DialogTemplateWriter w = StartTemplate(protectionBuffer, 240, 105, u"Document protection");
  w.AppendItem(0, 7, 7, 226, 8, kRestrictionLabel, u"STATIC", u"Restriction type:");
  w.AppendItem(kWsVScroll | kCbsDropDownList | kWsTabStop, 7, 18, 226, 80, kRestrictionList, u"COMBOBOX", u"");
  w.AppendItem(0, 7, 50, 226, 8, kPasswordLabel, u"STATIC", u"Password:");
  w.AppendItem(kWsBorder | kEsPassword | kEsAutoHScroll | kWsTabStop, 7, 61, 226, 14, kPasswordEdit, u"EDIT", u"");
  w.AppendItem(kBsDefPushButton | kWsTabStop, 130, 83, 50, 14, kIdOk, u"BUTTON", u"OK");
  w.AppendItem(kWsTabStop, 183, 83, 50, 14, kIdCancel, u"BUTTON", u"Cancel");
  return protectionBuffer;
}
