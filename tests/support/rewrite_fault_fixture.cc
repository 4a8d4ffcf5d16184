#include "support/rewrite_fault_fixture.h"

#include <cstdint>

#include "analysis/document_cache.h"
#include "plugin/exports.h"
#include "plugin/field_catalogue.h"
#include "support/docx_fixture.h"

const char kSavedByBeforeEdit[] = "Before the edit";

namespace {

FixtureEntries RewriteFaultEntries() {
  std::string body;
  for (int i = 0; i < 200; ++i) body += "<w:p><w:r><w:t>Paragraph " + std::to_string(i) + "</w:t></w:r></w:p>";
  return {{"word/document.xml", DocumentXml(body)},
          {"docProps/core.xml", CoreXml(std::string("<dc:title>Title</dc:title><cp:lastModifiedBy>") +
                                        kSavedByBeforeEdit + "</cp:lastModifiedBy>")},
          {"docProps/app.xml", AppXml("<Pages>3</Pages>")},
          {"word/settings.xml", SettingsXml("<w:zoom w:percent=\"100\"/>")}};
}

}  // namespace

bool WriteRewriteFaultFixture(const std::string& path) { return WriteDocx(path, DocxWith(RewriteFaultEntries())); }

bool WriteLargeRewriteFaultFixture(const std::string& path) {
  FixtureEntries entries = RewriteFaultEntries();
  // A fixed sequence that deflate cannot shrink.
  std::string noise(256 * 1024, '\0');
  uint32_t state = 12345;
  for (char& c : noise) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 24);
  }
  entries.emplace_back("word/media/noise.bin", noise);
  return WriteDocx(path, DocxWith(entries));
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
