#include "editing/property_change.h"

#include <cstdio>

#include "analysis/dates.h"
#include "analysis/properties_reader.h"
#include "editing/property_writer.h"
#include "package/package_reader.h"
#include "package/package_rewriter.h"

namespace {

// Splice and rewrite: the caller has read the part's stored text.
ChangeResult WriteInto(const std::string& path, const char* entry, const char* element, const std::string& value,
                       std::string* text) {
  if (!SetPartElementText(text, entry, element, value)) return ChangeResult::kFailed;
  if (!RewritePackagePart(path, entry, *text)) return ChangeResult::kFailed;
  return ChangeResult::kWritten;
}

ChangeResult Write(const std::string& path, const char* entry, const char* element, const std::string& value) {
  std::string text;
  if (!ReadPackageEntry(path, entry, &text)) return ChangeResult::kFailed;
  return WriteInto(path, entry, element, value, &text);
}

}  // namespace

ChangeResult ChangePropertyText(const std::string& path, const char* entry, const char* element,
                                const std::string& text, bool skipWhenShown) {
  std::string part;
  if (!ReadPackageEntry(path, entry, &part)) {
    // A package without the part shows the value as empty, so emptying it
    // changes nothing; a file that is no readable package is an error.
    PackageArchive package;
    return skipWhenShown && text.empty() && OpenPackage(path, &package) ? ChangeResult::kUnchanged
                                                                        : ChangeResult::kFailed;
  }
  if (skipWhenShown) {
    // The value as the reader shows it, from the one part that holds it: the
    // whole document need not be loaded to learn that nothing changes.
    std::string shown = part;
    NormalizePartText(entry, &shown);
    if (ReadElementText(shown, element) == text) return ChangeResult::kUnchanged;
  }
  return WriteInto(path, entry, element, text, &part);
}

ChangeResult ChangePropertyDate(const std::string& path, const char* entry, const char* element, uint64_t fileTime) {
  const std::string text = FormatW3cdtf(&fileTime);
  if (text.empty()) return ChangeResult::kRefused;
  return Write(path, entry, element, text);
}

ChangeResult ChangePropertyNumber(const std::string& path, const char* entry, const char* element, int32_t number) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", static_cast<int>(number));
  return Write(path, entry, element, digits);
}
