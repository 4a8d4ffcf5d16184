#include "editing/property_change.h"

#include <cstdio>

#include "analysis/dates.h"
#include "analysis/properties_reader.h"
#include "editing/property_writer.h"
#include "package/package_reader.h"
#include "package/part_encoding.h"

namespace {

// Splice and stage: the caller has read the part's text.
ChangeResult StageInto(StagedPackage* package, const char* entry, const char* element, const std::string& value,
                       std::string* text) {
  // A part stored as UTF-16 goes back as UTF-8, its declaration saying so.
  MakeEditablePartText(text);
  if (!SetPartElementText(text, entry, element, value)) return ChangeResult::kFailed;
  StagePart(package, entry, std::move(*text));
  return ChangeResult::kStaged;
}

ChangeResult Stage(StagedPackage* package, const char* entry, const char* element, const std::string& value) {
  std::string text;
  if (!ReadStagedEntry(*package, entry, &text)) return ChangeResult::kFailed;
  return StageInto(package, entry, element, value, &text);
}

}  // namespace

ChangeResult StagePropertyText(StagedPackage* package, const char* entry, const char* element, const std::string& text,
                               bool skipWhenShown) {
  std::string part;
  if (!ReadStagedEntry(*package, entry, &part)) {
    // A package without the part shows the value as empty, so emptying it
    // changes nothing; a file that is no readable package is an error.
    PackageArchive archive;
    return skipWhenShown && text.empty() && OpenPackage(package->path, &archive) ? ChangeResult::kUnchanged
                                                                                 : ChangeResult::kFailed;
  }
  if (skipWhenShown) {
    // The value as the reader shows it, from the one part that holds it: the
    // whole document need not be loaded to learn that nothing changes.
    std::string shown = part;
    NormalizePartText(entry, &shown);
    if (ReadElementText(shown, element) == text) return ChangeResult::kUnchanged;
  }
  return StageInto(package, entry, element, text, &part);
}

ChangeResult StagePropertyDate(StagedPackage* package, const char* entry, const char* element, uint64_t fileTime) {
  const std::string text = FormatW3cdtf(&fileTime);
  if (text.empty()) return ChangeResult::kRefused;
  return Stage(package, entry, element, text);
}

ChangeResult StagePropertyNumber(StagedPackage* package, const char* entry, const char* element, int32_t number) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", static_cast<int>(number));
  return Stage(package, entry, element, digits);
}
