/*
 * Sets and reads one text field through the UTF-16 exports, converting paths and texts with U16
 * and WideToUtf8.
 */
#include "support/host_fields.h"

#include "analysis/document_cache.h"
#include "contract/exports.h"
#include "contract/host_interface.h"
#include "support/docx_fixture.h"
#include "text/text_codec.h"

int SetTextFieldAsHost(const std::string& path, int field, const std::string& text) {
  std::u16string wide = U16(text);
  return ContentSetValueW(U16(path).c_str(), field, 0, ft_stringw, const_cast<char16_t*>(wide.c_str()), 0);
}

std::string TextFieldAsHost(const std::string& path, int field) {
  ClearDocumentCache();
  char16_t value[1024] = {};
  // The buffer holds 1024 char16_t, passed as its byte size; any result type but ft_stringw gives
  // "".
  if (ContentGetValueW(U16(path).c_str(), field, 0, value, sizeof value, 0) != ft_stringw) return "";
  return WideToUtf8(value);
}
