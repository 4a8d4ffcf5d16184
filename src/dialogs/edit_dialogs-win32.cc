// The two editing dialogs, run by the real user32 from in-memory templates.
#include <windows.h>

#include <string>

#include "dialogs/dialog_templates.h"
#include "dialogs/edit_value.h"
#include "host/translation.h"
#include "text/secret_wiping.h"

namespace {

// Array position is the combo index: entry 0 means no password is needed, and every later entry
// asks for one. The English labels are what end up in the request.
const char16_t* const kRestrictions[] = {u"No protection", u"Read-only", u"Filling in forms", u"Comments",
                                         u"Tracked changes"};
// Must match the length of kRestrictions; ProtectionDialogProc clamps the combo index with it
// before indexing the array.
constexpr int kRestrictionCount = 5;

// Relies on char16_t and wchar_t both being 16-bit UTF-16 units on Windows. The pointer lives only
// as long as `text`, so callers use it within the same full expression.
const wchar_t* W(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

// GetDlgItemTextW copies at most capacity-1 characters plus a terminator, so a capacity of 512
// yields at most 511. The buffer is then cut to the returned count, and an empty control or a
// failure gives an empty string.
std::u16string ReadControlText(HWND dialog, int id, int capacity) {
  std::u16string buffer(static_cast<size_t>(capacity), u'\0');
  int n = GetDlgItemTextW(dialog, id, reinterpret_cast<wchar_t*>(&buffer[0]), capacity);
  buffer.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return buffer;
}

// Clearing the edit control means the typed password no longer lives in the control's own text
// after the dialog ends.
void WipeControl(HWND dialog, int id) { SetDlgItemTextW(dialog, id, L""); }

// The request's address needs the full pointer width: SetWindowLongW would cut
// it on 64-bit Windows and the dialog would crash once the request lies above 4 GB.
template <typename Request>
Request* RequestOf(HWND dialog) {
  return reinterpret_cast<Request*>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
}

// The box is modal and owned by the dialog. Callers return TRUE without EndDialog afterwards, so
// the dialog stays open with what was typed.
void ShowWarning(HWND dialog, const std::string& language, const char16_t* text, const char16_t* caption) {
  MessageBoxW(dialog, W(TranslateDialogText(language, text)), W(TranslateDialogText(language, caption)),
              MB_ICONWARNING | MB_OK);
}

}  // namespace

void SetTranslatedItemText(HWND dialog, int id, const std::string& language, const char16_t* text) {
  SetWindowTextW(GetDlgItem(dialog, id), W(TranslateDialogText(language, text)));
}

// The translation is held in a named local so the pointer handed to CB_ADDSTRING stays valid for
// the whole call.
void AddTranslatedComboItem(HWND combo, const std::string& language, const char16_t* text) {
  std::u16string translated = TranslateDialogText(language, text);
  SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(W(translated)));
}

// Stores the request pointer at WM_INITDIALOG and fills every caption in the request's language.
// OK checks the new name before writing both names and `accepted`. Cancel and the close box end
// with IDCANCEL and leave the request as it was.
INT_PTR CALLBACK RenameAuthorDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      // Must come first: the OK handler later finds the request only through this user data.
      SetWindowLongPtrW(dialog, GWLP_USERDATA, lParam);
      auto* request = reinterpret_cast<RenameAuthorRequest*>(lParam);
      SetWindowTextW(dialog, W(TranslateDialogText(request->language, u"Change tracked change author name")));
      SetTranslatedItemText(dialog, kOldAuthorLabel, request->language,
                            u"Old author name (leave blank to rename all):");
      SetTranslatedItemText(dialog, kNewAuthorLabel, request->language, u"New author name:");
      SetTranslatedItemText(dialog, IDOK, request->language, u"OK");
      SetTranslatedItemText(dialog, IDCANCEL, request->language, u"Cancel");
      // The first input control takes the focus, so typing starts there.
      SetFocus(GetDlgItem(dialog, kOldAuthorEdit));
      // FALSE tells the dialog manager that focus was set here, so it does not move focus to the
      // first tab stop.
      return FALSE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        auto* request = RequestOf<RenameAuthorRequest>(dialog);
        // A capacity of 512 allows at most 511 characters per name.
        std::u16string oldName = ReadControlText(dialog, kOldAuthorEdit, 512);
        std::u16string newName = ReadControlText(dialog, kNewAuthorEdit, 512);
        // Only the new name is required, since an empty old name means every author. Returning
        // TRUE without EndDialog keeps the dialog open.
        if (newName.empty()) {
          ShowWarning(dialog, request->language, u"Please enter a new name.", u"Error");
          return TRUE;
        }
        // The request is written only after validation, so a refused OK leaves it untouched.
        request->oldName = oldName;
        request->newName = newName;
        request->accepted = true;
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    // The title-bar close acts like Cancel and returns IDCANCEL.
    case WM_CLOSE:
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    default:
      return FALSE;
  }
}

// Same pattern as the renaming dialog, with a restriction list whose choice shows or hides the
// password controls. OK needs a password for every entry except the first, and each way out clears
// the password control.
INT_PTR CALLBACK ProtectionDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowLongPtrW(dialog, GWLP_USERDATA, lParam);
      auto* request = reinterpret_cast<ProtectionRequest*>(lParam);
      SetWindowTextW(dialog, W(TranslateDialogText(request->language, u"Document protection")));
      HWND combo = GetDlgItem(dialog, kRestrictionList);
      for (const char16_t* restriction : kRestrictions) AddTranslatedComboItem(combo, request->language, restriction);
      // Selects entry 0, "No protection", which is why the password label and edit start hidden.
      SendMessageW(combo, CB_SETCURSEL, 0, 0);
      ShowWindow(GetDlgItem(dialog, kPasswordLabel), SW_HIDE);
      ShowWindow(GetDlgItem(dialog, kPasswordEdit), SW_HIDE);
      SetTranslatedItemText(dialog, kRestrictionLabel, request->language, u"Restriction type:");
      SetTranslatedItemText(dialog, kPasswordLabel, request->language, u"Password:");
      SetTranslatedItemText(dialog, IDOK, request->language, u"OK");
      SetTranslatedItemText(dialog, IDCANCEL, request->language, u"Cancel");
      SetFocus(combo);
      return FALSE;
    }
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      // Any index above 0 shows the password controls. For example, index 0 hides them and index 3
      // ("Comments") shows them.
      if (id == kRestrictionList && HIWORD(wParam) == CBN_SELCHANGE) {
        LRESULT index = SendMessageW(GetDlgItem(dialog, kRestrictionList), CB_GETCURSEL, 0, 0);
        int show = index > 0 ? SW_SHOW : SW_HIDE;
        ShowWindow(GetDlgItem(dialog, kPasswordLabel), show);
        ShowWindow(GetDlgItem(dialog, kPasswordEdit), show);
        return TRUE;
      }
      if (id == IDOK) {
        auto* request = RequestOf<ProtectionRequest>(dialog);
        LRESULT index = SendMessageW(GetDlgItem(dialog, kRestrictionList), CB_GETCURSEL, 0, 0);
        // CB_GETCURSEL gives CB_ERR (-1) when nothing is selected; that case, and any index out of
        // range, falls back to "No protection".
        if (index < 0 || index >= kRestrictionCount) index = 0;
        // The English label whatever language the list shows: it is what the
        // set-value call understands.
        request->restriction = kRestrictions[index];
        // No password is read for "No protection", so request->password stays empty.
        if (index == 0) {
          request->accepted = true;
          EndDialog(dialog, IDOK);
          return TRUE;
        }
        // A capacity of 256 allows at most 255 password characters.
        std::u16string password = ReadControlText(dialog, kPasswordEdit, 256);
        if (password.empty()) {
          ShowWarning(dialog, request->language, u"Please enter a password.", u"Document protection");
          return TRUE;
        }
        request->password = password;
        // Both copies are wiped only after the request holds its own copy.
        WipeText(&password);
        WipeControl(dialog, kPasswordEdit);
        request->accepted = true;
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (id == IDCANCEL) {
        // Cancelling also clears the password control.
        WipeControl(dialog, kPasswordEdit);
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    }
    case WM_CLOSE:
      WipeControl(dialog, kPasswordEdit);
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    default:
      return FALSE;
  }
}

// Runs the dialog modally with the process's module handle. The request pointer travels as the
// init parameter that WM_INITDIALOG stores. The call returns the value passed to EndDialog: 1 for
// OK, 2 for Cancel.
long long RunRenameAuthorDialog(void* parentWindow, RenameAuthorRequest* request) {
  const void* tmpl = BuildRenameAuthorTemplate();
  return DialogBoxIndirectParamW(GetModuleHandleW(nullptr), static_cast<LPCDLGTEMPLATEW>(tmpl),
                                 static_cast<HWND>(parentWindow), RenameAuthorDialogProc,
                                 reinterpret_cast<LPARAM>(request));
}

// Same as RunRenameAuthorDialog, with the protection template and procedure.
long long RunProtectionDialog(void* parentWindow, ProtectionRequest* request) {
  const void* tmpl = BuildProtectionTemplate();
  return DialogBoxIndirectParamW(GetModuleHandleW(nullptr), static_cast<LPCDLGTEMPLATEW>(tmpl),
                                 static_cast<HWND>(parentWindow), ProtectionDialogProc,
                                 reinterpret_cast<LPARAM>(request));
}
