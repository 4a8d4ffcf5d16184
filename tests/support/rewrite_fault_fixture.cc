#include "support/rewrite_fault_fixture.h"

#include "analysis/document_cache.h"
#include "plugin/exports.h"
#include "plugin/field_catalogue.h"
#include "support/docx_fixture.h"

const char kSavedByBeforeEdit[] = "Before the edit";

bool WriteRewriteFaultFixture(const std::string& path) {
  std::string body;
  for (int i = 0; i < 200; ++i) body += "<w:p><w:r><w:t>Paragraph " + std::to_string(i) + "</w:t></w:r></w:p>";
  return WriteDocx(
      path, DocxWith({{"word/document.xml", DocumentXml(body)},
                      {"docProps/core.xml", CoreXml(std::string("<dc:title>Title</dc:title><cp:lastModifiedBy>") +
                                                    kSavedByBeforeEdit + "</cp:lastModifiedBy>")},
                      {"docProps/app.xml", AppXml("<Pages>3</Pages>")},
                      {"word/settings.xml", SettingsXml("<w:zoom w:percent=\"100\"/>")}}));
}

int SetSavedByAsHost(const std::string& path, const std::string& title) {
  std::u16string wide = U16(title);
  return ContentSetValueW(U16(path).c_str(), FIELD_LAST_SAVED_BY, 0, ft_stringw, const_cast<char16_t*>(wide.c_str()),
                          0);
}

std::string SavedByAsHost(const std::string& path) {
  ClearDocumentCache();
  char16_t value[1024] = {};
  int result = ContentGetValueW(U16(path).c_str(), FIELD_LAST_SAVED_BY, 0, value, sizeof value, 0);
  if (result != ft_stringw) return "";
  std::string utf8;
  for (const char16_t* c = value; *c; ++c) utf8 += *c < 0x80 ? static_cast<char>(*c) : '?';
  return utf8;
}
