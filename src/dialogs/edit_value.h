// The edit-value call: the plug-in's own dialogs for fields 23 and 28, whose
// result travels back through the host as the new field value.
#pragma once

#include <string>

/// What the renaming dialog collects.
struct RenameAuthorRequest {
  std::u16string oldName;  ///< empty means every author
  std::u16string newName;  ///< never empty once accepted
  std::string language;    ///< the host's language identifier for this edit
  bool accepted = false;
};

/// What the protection dialog collects.
struct ProtectionRequest {
  std::u16string restriction;  ///< English label of the chosen restriction
  std::u16string password;     ///< empty for "No protection"
  std::string language;
  bool accepted = false;
};

/// Shows the renaming dialog modally; the dialog's result (1 for OK, 2 for
/// Cancel, -1 when it could not be opened).
long long RunRenameAuthorDialog(void* parentWindow, RenameAuthorRequest* request);

/// Shows the protection dialog modally; result as above.
long long RunProtectionDialog(void* parentWindow, ProtectionRequest* request);

/// The shared body of both edit exports.
int EditFieldValue(void* parentWindow, int fieldIndex, int fieldType, void* fieldValue, int maxlen,
                   const char* langIdentifier);

/// The request text of an accepted dialog: the two values joined by "|".
std::u16string BuildEditRequestText(const std::u16string& first, const std::u16string& second);

/// Writes the request text into the host's buffer in the form of the field
/// type: UTF-16 for ft_stringw, the host's narrow code page for ft_string,
/// cut to the buffer.
void WriteEditRequest(const std::u16string& text, int fieldType, void* fieldValue, int maxlen);
