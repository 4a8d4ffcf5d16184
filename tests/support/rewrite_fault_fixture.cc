/*
 * Builds the rewrite-fault document and reads or sets its "Last saved by" through the host-facing
 * text-field helpers. Both writers start from the same four entries, the large one adding a noise
 * part, and the saved-by value starts as kSavedByBeforeEdit.
 */
#include "support/rewrite_fault_fixture.h"

#include <cstdint>

#include "analysis/document_cache.h"
#include "contract/exports.h"
#include "plugin/field_catalogue.h"
#include "support/docx_fixture.h"
#include "support/host_fields.h"

const char kSavedByBeforeEdit[] = "Before the edit";

namespace {

FixtureEntries RewriteFaultEntries() {
  std::string body;
  // Two hundred paragraphs, "Paragraph 0" to "Paragraph 199", give the document part bulk to copy.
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
  // A fixed seed makes every run write the same bytes; each step is a linear congruential update
  // and the byte kept is bits 24 to 31 of the state.
  uint32_t state = 12345;
  for (char& c : noise) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 24);
  }
  entries.emplace_back("word/media/noise.bin", noise);
  return WriteDocx(path, DocxWith(entries));
}

int SetSavedByAsHost(const std::string& path, const std::string& title) {
  return SetTextFieldAsHost(path, FIELD_LAST_SAVED_BY, title);
}

std::string SavedByAsHost(const std::string& path) { return TextFieldAsHost(path, FIELD_LAST_SAVED_BY); }
