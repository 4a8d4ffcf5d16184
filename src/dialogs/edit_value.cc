/*
 * Handles the host's edit-value call for the tracked-change-authors and document-protection
 * fields. EditFieldValue rejects every other field, runs the matching modal dialog, joins its two
 * answers with a bar, and writes that text into the host's buffer as UTF-16 or in the host's
 * narrow code page. Both exports wrap that body and turn any exception into ft_fileerror. A
 * cancelled or failed dialog leaves the buffer untouched. The password passes through temporary
 * strings, and each of them is wiped once it has been copied on.
 */
#include "dialogs/edit_value.h"

#include <cstring>

#include "contract/exports.h"
#include "host/debug_log.h"
#include "platform/platform.h"
#include "plugin/field_catalogue.h"
#include "text/secret_wiping.h"

std::u16string BuildEditRequestText(const std::u16string& first, const std::u16string& second) {
  return first + u"|" + second;
}

void WriteEditRequest(const std::u16string& text, int fieldType, void* fieldValue, int maxlen) {
  // maxlen counts bytes, whichever string type the host asks for.
  if (!fieldValue || maxlen <= 0) return;
  if (fieldType == ft_stringw) {
    // For example, maxlen 8 gives 4 units, so "Alice|Bob" is cut to "Ali" plus the NUL.
    size_t capacity = static_cast<size_t>(maxlen) / 2;
    if (capacity < 1) return;
    size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
    char16_t* out = static_cast<char16_t*>(fieldValue);
    std::memcpy(out, text.data(), n * sizeof(char16_t));
    out[n] = u'\0';
  } else if (fieldType == ft_string) {
    // An ANSI host passes the text on to the narrow set-value export.
    std::string narrow;
    if (!Utf16ToHostNarrow(text, &narrow)) return;
    // One byte is kept for the NUL. For example, maxlen 8 keeps "Alice|B" of "Alice|Bob".
    size_t n = narrow.size() < static_cast<size_t>(maxlen) - 1 ? narrow.size() : static_cast<size_t>(maxlen) - 1;
    std::memcpy(fieldValue, narrow.data(), n);
    static_cast<char*>(fieldValue)[n] = '\0';
    WipeText(&narrow);
  }
}

int EditFieldValue(void* parentWindow, int fieldIndex, int fieldType, void* fieldValue, int maxlen,
                   const char* langIdentifier) {
  DebugLog("ContentEditValue called: fieldIndex=%d fieldType=%d\n", fieldIndex, fieldType);
  // This check comes before the null-buffer check, so an unsupported field reports ft_notsupported
  // even without a buffer.
  if (fieldIndex != FIELD_TRACKED_CHANGES_AUTHORS && fieldIndex != FIELD_DOCUMENT_PROTECTION) return ft_notsupported;
  if (!fieldValue) return ft_fieldempty;
  std::string language = langIdentifier ? langIdentifier : "";

  std::u16string text;
  if (fieldIndex == FIELD_TRACKED_CHANGES_AUTHORS) {
    RenameAuthorRequest request;
    request.language = language;
    // 1 is the dialog's OK result; Cancel, close, or a dialog that could not open all give
    // ft_fileerror with the buffer untouched.
    if (RunRenameAuthorDialog(parentWindow, &request) != 1 || !request.accepted) return ft_fileerror;
    text = BuildEditRequestText(request.oldName, request.newName);
  } else {
    ProtectionRequest request;
    request.language = language;
    long long result = RunProtectionDialog(parentWindow, &request);
    if (result != 1 || !request.accepted) {
      // The password is wiped on this path too, even though it was never used.
      WipeText(&request.password);
      return ft_fileerror;
    }
    text = BuildEditRequestText(request.restriction, request.password);
    WipeText(&request.password);
  }
  WriteEditRequest(text, fieldType, fieldValue, maxlen);
  WipeText(&text);
  return ft_setsuccess;
}

// UnitIndex and flags are not used; FieldType alone decides the buffer's encoding.
QUILLET_EXPORT int QUILLET_API ContentEditValueW(void* ParentWin, int FieldIndex, int UnitIndex, int FieldType,
                                                 void* FieldValue, int maxlen, int flags, const char* langidentifier) {
  try {
    return EditFieldValue(ParentWin, FieldIndex, FieldType, FieldValue, maxlen, langidentifier);
  } catch (...) {
    return ft_fileerror;
  }
}

// Refuses unsupported fields itself, so for them only its own log line appears; supported fields
// are logged here and again inside EditFieldValue.
QUILLET_EXPORT int QUILLET_API ContentEditValue(void* ParentWin, int FieldIndex, int UnitIndex, int FieldType,
                                                void* FieldValue, int maxlen, int flags, const char* langidentifier) {
  try {
    DebugLog("ContentEditValue called: fieldIndex=%d fieldType=%d\n", FieldIndex, FieldType);
    if (FieldIndex != FIELD_TRACKED_CHANGES_AUTHORS && FieldIndex != FIELD_DOCUMENT_PROTECTION) {
      return ft_notsupported;
    }
    return EditFieldValue(ParentWin, FieldIndex, FieldType, FieldValue, maxlen, langidentifier);
  } catch (...) {
    return ft_fileerror;
  }
}
