// Drives the real dialogs the way a user would, from a second thread: typing
// into the edit controls, choosing list entries, pressing the buttons.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "contract/exports.h"
#include "dialogs/dialog_templates.h"
#include "dialogs/edit_value.h"
#include "host/translation.h"
#include "platform/platform.h"
#include "plugin/field_catalogue.h"
#include "support/docx_fixture.h"

namespace {

// Same UTF-16 reinterpretation as the dialog code, used to pass captions to Win32 calls.
const wchar_t* W(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }

// Waits for a top-level window of this process with the caption.
HWND WaitForWindow(const std::u16string& caption) {
  // 400 tries of 25 ms give about ten seconds before null is returned. "#32770" is the standard
  // dialog class, which message boxes share.
  for (int i = 0; i < 400; ++i) {
    HWND window = FindWindowW(L"#32770", W(caption));
    // The window can exist before it is shown, so only a visible one counts.
    if (window && IsWindowVisible(window)) return window;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return nullptr;
}

// With QUILLET_SCREENSHOT_DIR set, the dialog as the screen shows it is kept
// as a BMP there (for the documentation; scripts/dialog-screenshots).
void CaptureIfAsked(HWND window, const char* name) {
  std::string folder;
  // Without the variable, or with it empty, nothing is captured.
  if (!GetEnvironmentValue("QUILLET_SCREENSHOT_DIR", &folder) || folder.empty()) return;
  // Forces a full repaint and waits, so the screen copy shows the typed text and the shown or
  // hidden controls.
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  RECT r;
  GetWindowRect(window, &r);
  int width = r.right - r.left, height = r.bottom - r.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A positive height makes a bottom-up bitmap, the row order a BMP file stores.
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  // Copies from the screen at the window's position, so anything lying over the window is captured
  // too.
  BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
  // Flushes pending drawing before `bits` is read directly.
  GdiFlush();
  // Rows are padded to a multiple of 4 bytes: for example, width 101 needs 303 bytes and gets a
  // stride of 304.
  size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
  size_t imageSize = stride * static_cast<size_t>(height);
  BITMAPFILEHEADER file = {};
  file.bfType = 0x4D42;
  // Pixel data follows the two headers directly, with no colour table for 24 bits per pixel.
  file.bfOffBits = sizeof file + sizeof info.bmiHeader;
  file.bfSize = static_cast<DWORD>(file.bfOffBits + imageSize);
  std::string bytes(reinterpret_cast<const char*>(&file), sizeof file);
  bytes.append(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
  bytes.append(static_cast<const char*>(bits), imageSize);
  WriteFileBytes(folder + "/" + name + ".bmp", bytes);
  // The bitmap must be deselected from the memory DC before it can be deleted.
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
}

// Sends one WM_CHAR per UTF-16 unit. SendMessageW waits until the dialog's thread has handled each
// one, so all the text is in place before the next step.
void Type(HWND dialog, int id, const std::u16string& text) {
  HWND edit = GetDlgItem(dialog, id);
  for (char16_t c : text) SendMessageW(edit, WM_CHAR, c, 0);
}

// Posted, not sent: the OK handler may open a modal warning box, and a sent click would hold the
// driver until that box closed.
void Press(HWND dialog, int id) { PostMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

// CB_SETCURSEL does not notify the dialog, so the notification the dialog acts on is sent by hand
// after it.
void Choose(HWND dialog, int index) {
  HWND combo = GetDlgItem(dialog, kRestrictionList);
  SendMessageW(combo, CB_SETCURSEL, index, 0);
  // What the list tells its dialog when the user picks an entry.
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kRestrictionList, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

// Reads at most 511 characters.
std::u16string TextOf(HWND window) {
  wchar_t buffer[512] = {};
  GetWindowTextW(window, buffer, 512);
  return std::u16string(reinterpret_cast<const char16_t*>(buffer));
}

std::u16string ItemText(HWND dialog, int id) { return TextOf(GetDlgItem(dialog, id)); }

bool ItemVisible(HWND dialog, int id) { return IsWindowVisible(GetDlgItem(dialog, id)) != FALSE; }

// What the export returned, plus the host buffer read as a string.
struct EditOutcome {
  int result;
  std::u16string value;
};

// Runs the edit export on this thread while `user` acts on the dialog from another.
EditOutcome Edit(int field, int fieldType, int maxlen, const char* language, std::function<void()> user) {
  // The buffer is filled with '#' and ends in a NUL, so any part the export leaves unwritten shows
  // up as '#'. `maxlen` is passed separately and may be smaller than the 1024 bytes here.
  char16_t buffer[512];
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  buffer[511] = 0;
  // The driver must start before the export, because the export blocks in the dialog's modal loop
  // until the driver presses a button; it is joined once the export returns.
  std::thread driver(std::move(user));
  int result = ContentEditValueW(nullptr, field, 0, fieldType, buffer, maxlen, 0, language);
  driver.join();
  return {result, std::u16string(buffer)};
}

class EditDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string display;
    // Without a DISPLAY value the dialogs cannot be shown, so every test in this fixture is
    // skipped.
    if (!GetEnvironmentValue("DISPLAY", &display) || display.empty()) {
      GTEST_SKIP() << "no display: the dialogs need one (make check starts Xvfb)";
    }
  }
};

TEST_F(EditDialogs, RenamingWritesOldBarNew) {
  // A null language and an empty one both show the English captions that WaitForWindow looks for.
  EditOutcome out = Edit(FIELD_TRACKED_CHANGES_AUTHORS, ft_stringw, 1024, nullptr, [] {
    HWND d = WaitForWindow(u"Change tracked change author name");
    ASSERT_NE(d, nullptr);
    Type(d, kOldAuthorEdit, u"Alice");
    Type(d, kNewAuthorEdit, u"Bob \u00C9");
    CaptureIfAsked(d, "rename-author-en");
    Press(d, IDOK);
  });
  EXPECT_EQ(out.result, ft_setsuccess);
  EXPECT_EQ(out.value, u"Alice|Bob \u00C9");

  // Only the new name is typed, so the old-name part before the bar is empty: "|Carol".
  out = Edit(FIELD_TRACKED_CHANGES_AUTHORS, ft_stringw, 1024, "", [] {
    HWND d = WaitForWindow(u"Change tracked change author name");
    ASSERT_NE(d, nullptr);
    Type(d, kNewAuthorEdit, u"Carol");
    Press(d, IDOK);
  });
  EXPECT_EQ(out.result, ft_setsuccess);
  EXPECT_EQ(out.value, u"|Carol");

  // The host hands the dialog's text to the set-value call.
  TempDir dir;
  std::string path = dir.File("tracked.docx");
  ASSERT_TRUE(WriteDocx(
      path, DocxWith({{"word/document.xml", DocumentXml("<w:p><w:ins w:author=\"Alice\"><w:r><w:t>x</w:t></w:r></w:ins>"
                                                        "<w:del w:author=\"Dan\"><w:r><w:delText>y</w:delText></w:r>"
                                                        "</w:del></w:p>")}})));
  std::u16string wide = U16(path);
  // The document has Alice's insertion and Dan's deletion, and "|Carol" asks for every author to
  // be renamed; the authors field should then read Carol alone.
  ASSERT_EQ(ContentSetValueW(wide.c_str(), FIELD_TRACKED_CHANGES_AUTHORS, 0, ft_stringw, &out.value[0], 0),
            ft_setsuccess);
  char16_t authors[64];
  // The size is given in bytes, 128 here, like every maxlen.
  ASSERT_EQ(ContentGetValueW(wide.c_str(), FIELD_TRACKED_CHANGES_AUTHORS, 0, authors, sizeof authors, 0), ft_stringw);
  EXPECT_EQ(std::u16string(authors), u"Carol");
}

TEST_F(EditDialogs, EmptyNewNameIsRefusedThenCancelled) {
  EditOutcome out = Edit(FIELD_TRACKED_CHANGES_AUTHORS, ft_stringw, 1024, nullptr, [] {
    HWND d = WaitForWindow(u"Change tracked change author name");
    ASSERT_NE(d, nullptr);
    Type(d, kOldAuthorEdit, u"Alice");
    Press(d, IDOK);
    // The empty new name produces a warning box captioned "Error", owned by the still-open dialog.
    HWND box = WaitForWindow(u"Error");
    ASSERT_NE(box, nullptr);
    bool found = false;
    // Walks the box's child windows to find the static control that carries the message.
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      if (TextOf(child) == u"Please enter a new name.") found = true;
    }
    EXPECT_TRUE(found);
    // Posting IDOK closes the box; the loop then waits up to two seconds (200 × 10 ms) for it to
    // be destroyed before looking at the dialog again.
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    for (int i = 0; i < 200 && IsWindow(box); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(IsWindowVisible(d)) << "the dialog stays open";
    EXPECT_EQ(ItemText(d, kOldAuthorEdit), u"Alice");
    Press(d, IDCANCEL);
  });
  // Cancel makes the export fail and leave the '#' fill in place.
  EXPECT_EQ(out.result, ft_fileerror);
  EXPECT_EQ(out.value.substr(0, 3), u"###") << "the host's buffer stays untouched";
}

TEST_F(EditDialogs, ProtectionShowsThePasswordOnlyForRestrictions) {
  EditOutcome out = Edit(FIELD_DOCUMENT_PROTECTION, ft_stringw, 1024, nullptr, [] {
    HWND d = WaitForWindow(u"Document protection");
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(ItemVisible(d, kPasswordEdit));
    // Index 1 is "Read-only", the first entry that needs a password.
    Choose(d, 1);
    EXPECT_TRUE(ItemVisible(d, kPasswordEdit));
    EXPECT_TRUE(ItemVisible(d, kPasswordLabel));
    Choose(d, 0);
    EXPECT_FALSE(ItemVisible(d, kPasswordEdit));
    Press(d, IDOK);
  });
  EXPECT_EQ(out.result, ft_setsuccess);
  // With "No protection" the password part after the bar is empty.
  EXPECT_EQ(out.value, u"No protection|");
}

TEST_F(EditDialogs, ProtectionNeedsAPassword) {
  EditOutcome out = Edit(FIELD_DOCUMENT_PROTECTION, ft_stringw, 1024, nullptr, [] {
    HWND d = WaitForWindow(u"Document protection");
    ASSERT_NE(d, nullptr);
    // Index 3 is "Comments" in the dialog's restriction list.
    Choose(d, 3);
    Press(d, IDOK);
    HWND box = nullptr;
    // Polls for up to about ten seconds, checking every dialog-class window with that caption.
    for (int i = 0; i < 400 && !box; ++i) {
      HWND candidate = FindWindowW(L"#32770", L"Document protection");
      // The warning box shares the dialog's caption; it is the one owned by the dialog.
      for (HWND w = candidate; w; w = FindWindowExW(nullptr, w, L"#32770", L"Document protection")) {
        if (GetWindow(w, GW_OWNER) == d) box = w;
      }
      if (!box) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ASSERT_NE(box, nullptr);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    for (int i = 0; i < 200 && IsWindow(box); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The password itself contains a bar; it reaches the value unescaped, as the expectation below
    // shows.
    Type(d, kPasswordEdit, u"s3cret|x");
    CaptureIfAsked(d, "protection-en");
    Press(d, IDOK);
  });
  EXPECT_EQ(out.result, ft_setsuccess);
  EXPECT_EQ(out.value, u"Comments|s3cret|x");

  TempDir dir;
  std::string path = dir.File("protect.docx");
  // The settings part holds only a zoom element, so any protection read back comes from the
  // set-value call.
  ASSERT_TRUE(WriteDocx(path, DocxWith({{"word/settings.xml", SettingsXml("<w:zoom w:percent=\"100\"/>")}})));
  std::u16string wide = U16(path);
  ASSERT_EQ(ContentSetValueW(wide.c_str(), FIELD_DOCUMENT_PROTECTION, 0, ft_stringw, &out.value[0], 0), ft_setsuccess);
  char16_t kind[64];
  ASSERT_EQ(ContentGetValueW(wide.c_str(), FIELD_DOCUMENT_PROTECTION, 0, kind, sizeof kind, 0), ft_stringw);
  // The get call reports only the restriction kind, not the password.
  EXPECT_EQ(std::u16string(kind), u"Comments");
}

TEST_F(EditDialogs, SmallBuffersAndNarrowHosts) {
  auto user = [] {
    HWND d = WaitForWindow(u"Change tracked change author name");
    ASSERT_NE(d, nullptr);
    Type(d, kOldAuthorEdit, u"Alice");
    Type(d, kNewAuthorEdit, u"Bob");
    Press(d, IDOK);
  };
  // A maxlen of 8 bytes leaves room for 3 UTF-16 units plus the NUL, so only "Ali" arrives.
  EditOutcome out = Edit(FIELD_TRACKED_CHANGES_AUTHORS, ft_stringw, 8, nullptr, user);
  EXPECT_EQ(out.result, ft_setsuccess);
  EXPECT_EQ(out.value, u"Ali");

  // The same driver runs again, this time for a narrow host whose ft_string buffer holds 64 bytes.
  char narrow[64];
  std::thread driver(user);
  int result = ContentEditValueW(nullptr, FIELD_TRACKED_CHANGES_AUTHORS, 0, ft_string, narrow, sizeof narrow, 0, "");
  driver.join();
  EXPECT_EQ(result, ft_setsuccess);
  EXPECT_STREQ(narrow, "Alice|Bob");
}

// The language file beside the module; this test program is the module here.
class ScopedLanguageFile {
 public:
  // Copies the built language file to the path the plug-in reads its translations from. EXPECT
  // rather than ASSERT lets the test go on and report a missing build directory.
  ScopedLanguageFile() {
    std::string built;
    EXPECT_TRUE(GetEnvironmentValue("QUILLET_BUILD_DIR", &built)) << "run through ctest";
    EXPECT_TRUE(WriteFileBytes(path_, ReadFileBytes(built + "/Quillet.lng")));
  }
  // Removing the file on scope exit returns later tests to English captions.
  ~ScopedLanguageFile() { std::remove(path_.c_str()); }

 private:
  // Initialised before the constructor body runs, so the copy already has its destination.
  std::string path_ = GetPluginLngPath();
};

TEST_F(EditDialogs, TranslatedDialogStillAnswersInEnglish) {
  ScopedLanguageFile lng;
  std::u16string germanCaption, germanLabel, germanEntry;
  // With "deu" the caption is translated, so the driver first computes it to find the window.
  EditOutcome out = Edit(FIELD_DOCUMENT_PROTECTION, ft_stringw, 1024, "deu", [&] {
    std::u16string caption = TranslateDialogText("deu", u"Document protection");
    HWND d = WaitForWindow(caption);
    ASSERT_NE(d, nullptr);
    germanCaption = TextOf(d);
    germanLabel = ItemText(d, kRestrictionLabel);
    wchar_t entry[256] = {};
    // Entry 4 is read straight from the combo to check that the list shows translated labels.
    SendMessageW(GetDlgItem(d, kRestrictionList), CB_GETLBTEXT, 4, reinterpret_cast<LPARAM>(entry));
    germanEntry = reinterpret_cast<const char16_t*>(entry);
    Choose(d, 4);
    Type(d, kPasswordEdit, u"pw");
    CaptureIfAsked(d, "protection-de");
    Press(d, IDOK);
  });
  EXPECT_EQ(out.result, ft_setsuccess);
  // The value carries the English label even though the list showed German.
  EXPECT_EQ(out.value, u"Tracked changes|pw");
  EXPECT_EQ(germanCaption, u"Dokumentschutz");
  EXPECT_NE(germanLabel, u"Restriction type:");
  EXPECT_NE(germanEntry, u"Tracked changes");
  EXPECT_FALSE(germanEntry.empty());
}

TEST_F(EditDialogs, TranslatedRenamingDialog) {
  ScopedLanguageFile lng;
  std::u16string label, button;
  EditOutcome out = Edit(FIELD_TRACKED_CHANGES_AUTHORS, ft_stringw, 1024, "deu", [&] {
    HWND d = WaitForWindow(TranslateDialogText("deu", u"Change tracked change author name"));
    ASSERT_NE(d, nullptr);
    label = ItemText(d, kNewAuthorLabel);
    button = ItemText(d, IDCANCEL);
    Type(d, kOldAuthorEdit, u"Alice");
    Type(d, kNewAuthorEdit, u"Bob");
    CaptureIfAsked(d, "rename-author-de");
    Press(d, IDOK);
  });
  EXPECT_EQ(out.result, ft_setsuccess);
  EXPECT_EQ(out.value, u"Alice|Bob");
  EXPECT_EQ(label, TranslateDialogText("deu", u"New author name:"));
  EXPECT_NE(label, u"New author name:");
  // The Cancel button's caption comes from the language file as well.
  EXPECT_EQ(button, u"Abbrechen");
}

}  // namespace
