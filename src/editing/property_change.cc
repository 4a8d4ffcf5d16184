#include "editing/property_change.h"

#include <cstdio>

#include "analysis/dates.h"
#include "analysis/properties_reader.h"
#include "editing/property_writer.h"
#include "package/package_reader.h"
#include "package/part_encoding.h"

namespace {

// Splice and stage. The writer knows the part by its kind (its usual name);
// the text goes where it was read, or into the part made for it.
ChangeResult StageInto(StagedPackage* package, const char* usualEntry, const char* element, const std::string& value,
                       StagedPart* part) {
  // A part stored as UTF-16 goes back as UTF-8, its declaration saying so.
  MakeEditablePartText(&part->text);
  if (!SetPartElementText(&part->text, usualEntry, element, value)) return ChangeResult::kFailed;
  return StageReadPart(package, usualEntry, std::move(*part)) ? ChangeResult::kStaged : ChangeResult::kFailed;
}

ChangeResult Stage(StagedPackage* package, const char* usualEntry, const char* element, const std::string& value) {
  // The properties part the package's relationships name, wherever it lives;
  // a package without one gets it as Word would make it.
  StagedPart part;
  if (!ReadStagedPartOrNew(*package, usualEntry, &part)) return ChangeResult::kFailed;
  return StageInto(package, usualEntry, element, value, &part);
}

}  // namespace

ChangeResult StagePropertyText(StagedPackage* package, const char* usualEntry, const char* element,
                               const std::string& text, bool skipWhenShown) {
  StagedPart part;
  if (!ReadStagedPartOrNew(*package, usualEntry, &part)) {
    // A package without the part (that none can be made for) shows the value
    // as empty, so emptying it changes nothing; a file that is no readable
    // package is an error.
    PackageArchive archive;
    return skipWhenShown && text.empty() && OpenPackage(package->path, &archive) ? ChangeResult::kUnchanged
                                                                                 : ChangeResult::kFailed;
  }
  if (skipWhenShown) {
    // The value as the reader shows it, from the one part that holds it: the
    // whole document need not be loaded to learn that nothing changes. A
    // package without the part shows it empty, and gets no part for an
    // empty text.
    std::string shown = part.text;
    NormalizePartText(usualEntry, &shown);
    if (ReadElementText(shown, element) == text) return ChangeResult::kUnchanged;
  }
  return StageInto(package, usualEntry, element, text, &part);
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
