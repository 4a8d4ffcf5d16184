/*
 * Handles the host's request to store one field value into a document package. ContentSetValueW
 * and ContentSetValue catch every exception; the narrow one first converts file name and string
 * values to UTF-16. SetFieldValue looks the field index up in kRoutes, takes the document edit
 * lock for supported routes and dispatches by route to a helper. The helpers read a package part,
 * check or convert the value, patch and rewrite it, and clear the document cache after property
 * rewrites. Results are the host's ft_ codes: bad or missing values give ft_fieldempty, read or
 * write failures ft_fileerror.
 */
#include "editing/set_value.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "analysis/dates.h"
#include "analysis/document_cache.h"
#include "analysis/properties_reader.h"
#include "editing/author_renaming.h"
#include "editing/property_writer.h"
#include "editing/protection.h"
#include "editing/settings_patcher.h"
#include "editing/storable_characters.h"
#include "host/debug_log.h"
#include "package/document_lock.h"
#include "package/package_reader.h"
#include "package/package_rewriter.h"
#include "platform/platform.h"
#include "plugin/choices.h"
#include "plugin/exports.h"
#include "plugin/field_catalogue.h"
#include "plugin/stop_flag.h"
#include "plugin/text_conversion.h"
#include "text/secret_wiping.h"

namespace {

// The route picks the handler in SetFieldValue; text, date and number routes go through the
// property writer with the table's part and element.
enum class Route {
  kNotSupported,
  kComparedText,  // skipped when the value equals the current one
  kText,          // always written
  kDate,
  kNumber,
  kProtection,
  kAutoUpdateStyles,
  kAnonymisation,
  kTrackChanges,
  kAuthors,
};

// Entry and element name a part and an element only for property routes; the other routes leave
// them null.
struct FieldRoute {
  Route route;
  const char* entry;
  const char* element;
};

constexpr char kCore[] = "docProps/core.xml";
constexpr char kApp[] = "docProps/app.xml";

// The table must list every field index from 0 up to this one, in field order, because
// SetFieldValue indexes it directly.
constexpr int kLastRoutedField = FIELD_TRACKED_CHANGES_AUTHORS;

// Any entry past the written initializers would value-initialise to kNotSupported with null names.
constexpr FieldRoute kRoutes[kLastRoutedField + 1] = {
    {Route::kComparedText, kCore, "dc:title"},        // FIELD_TITLE
    {Route::kComparedText, kCore, "dc:subject"},      // FIELD_SUBJECT
    {Route::kComparedText, kCore, "dc:creator"},      // FIELD_AUTHOR
    {Route::kComparedText, kApp, "Manager"},          // FIELD_MANAGER
    {Route::kComparedText, kApp, "Company"},          // FIELD_COMPANY
    {Route::kComparedText, kCore, "cp:keywords"},     // FIELD_KEYWORDS
    {Route::kComparedText, kCore, "dc:description"},  // FIELD_COMMENTS
    {Route::kComparedText, kApp, "HyperlinkBase"},    // FIELD_HYPERLINK_BASE
    {Route::kNotSupported, nullptr, nullptr},         // FIELD_TEMPLATE
    {Route::kDate, kCore, "dcterms:created"},         // FIELD_CREATED
    {Route::kDate, kCore, "dcterms:modified"},        // FIELD_MODIFIED
    {Route::kDate, kCore, "cp:lastPrinted"},          // FIELD_PRINTED
    {Route::kText, kCore, "cp:lastModifiedBy"},       // FIELD_LAST_SAVED_BY
    {Route::kNumber, kCore, "cp:revision"},           // FIELD_REVISION_NUMBER
    {Route::kNumber, kApp, "TotalTime"},              // FIELD_TOTAL_EDITING_TIME
    {Route::kNotSupported, nullptr, nullptr},         // FIELD_PAGES
    {Route::kNotSupported, nullptr, nullptr},         // FIELD_PARAGRAPHS
    {Route::kNotSupported, nullptr, nullptr},         // FIELD_LINES
    {Route::kNotSupported, nullptr, nullptr},         // FIELD_WORDS
    {Route::kNotSupported, nullptr, nullptr},         // FIELD_CHARACTERS
    {Route::kNotSupported, nullptr, nullptr},         // FIELD_COMPATIBILITY_MODE
    {Route::kNotSupported, nullptr, nullptr},         // FIELD_HIDDEN_TEXT
    {Route::kNotSupported, nullptr, nullptr},         // FIELD_NUMBER_OF_COMMENTS
    {Route::kProtection, nullptr, nullptr},           // FIELD_DOCUMENT_PROTECTION
    {Route::kAutoUpdateStyles, nullptr, nullptr},     // FIELD_AUTO_UPDATE_STYLES
    {Route::kAnonymisation, nullptr, nullptr},        // FIELD_ANONYMISATION
    {Route::kNotSupported, nullptr, nullptr},         // FIELD_CONTAINS_TRACKED_CHANGES
    {Route::kTrackChanges, nullptr, nullptr},         // FIELD_TRACK_CHANGES_ENABLED_DISABLED
    {Route::kAuthors, nullptr, nullptr},              // FIELD_TRACKED_CHANGES_AUTHORS
};

// Overwrites a copy of a secret when its scope ends, however it ends.
struct WipeOnExit {
  // Members are destroyed in reverse order, so declaring the guard after its string wipes the text
  // before the string itself goes away.
  std::u16string* text;
  ~WipeOnExit() { WipeText(text); }
};

// Maps a boolean editor result to the host's success or file-error code.
int ResultOf(bool ok) { return ok ? ft_setsuccess : ft_fileerror; }

// The names that begin the log lines of the fields whose values are checked.
const char* FieldLogName(int fieldIndex) {
  // Position matches field index 0 to 14; indexes outside that range and not named below, such as
  // 20, log as "ContentSetValueW".
  static const char* const kNames[] = {
      "FIELD_TITLE",    "FIELD_SUBJECT",  "FIELD_AUTHOR",         "FIELD_MANAGER",         "FIELD_COMPANY",
      "FIELD_KEYWORDS", "FIELD_COMMENTS", "FIELD_HYPERLINK_BASE", "FIELD_TEMPLATE",        "FIELD_CREATED",
      "FIELD_MODIFIED", "FIELD_PRINTED",  "FIELD_LAST_SAVED_BY",  "FIELD_REVISION_NUMBER", "FIELD_TOTAL_EDITING_TIME"};
  if (fieldIndex >= 0 && fieldIndex < static_cast<int>(sizeof kNames / sizeof kNames[0])) return kNames[fieldIndex];
  if (fieldIndex == FIELD_DOCUMENT_PROTECTION) return "FIELD_DOCUMENT_PROTECTION";
  if (fieldIndex == FIELD_TRACKED_CHANGES_AUTHORS) return "FIELD_TRACKED_CHANGES_AUTHORS";
  return "ContentSetValueW";
}

// A character XML 1.0 cannot hold would leave the part not well-formed, and
// other readers then refuse the whole document; such a value is refused
// before anything is read or written, and the log says why.
bool HoldsUnstorableCharacter(int fieldIndex, const std::u16string& value) {
  char32_t found = 0;
  // Found receives the first character that cannot be stored, and the reason text is built from it
  // for the log.
  if (!FindUnstorableCharacter(value, &found)) return false;
  DebugLog("%s: %s\n", FieldLogName(fieldIndex), UnstorableCharacterReason(found).c_str());
  return true;
}

std::u16string WideValue(const void* value) {
  const HostChar* text = static_cast<const HostChar*>(value);
  // Reads up to the terminator WideLength finds; the value must be terminated.
  return std::u16string(text, WideLength(text));
}

// Splice and rewrite: one property element of core.xml or app.xml, whose
// stored text the caller has read.
int WritePropertyInto(const std::string& path, const char* entry, const char* element, const std::string& value,
                      std::string* text) {
  // The cache is cleared only after a successful rewrite, so later reads see the new value and a
  // failed write leaves the cache as it was.
  if (!SetPartElementText(text, entry, element, value)) return ft_fileerror;
  if (!RewritePackagePart(path, entry, *text)) return ft_fileerror;
  ClearDocumentCache();
  return ft_setsuccess;
}

int WriteProperty(const std::string& path, const char* entry, const char* element, const std::string& value) {
  std::string text;
  if (!ReadPackageEntry(path, entry, &text)) return ft_fileerror;
  return WritePropertyInto(path, entry, element, value, &text);
}

int SetTextProperty(const std::string& path, int fieldIndex, const FieldRoute& route, int fieldType,
                    const void* value) {
  std::string text;
  // Only the four string types carry text; a null value or any other type leaves text empty, so
  // the element is written empty.
  if (value &&
      (fieldType == ft_string || fieldType == ft_fulltext || fieldType == ft_stringw || fieldType == ft_fulltextw)) {
    const std::u16string wide = WideValue(value);
    if (HoldsUnstorableCharacter(fieldIndex, wide)) return ft_fileerror;
    text = WideToUtf8(wide);
  }
  std::string part;
  if (!ReadPackageEntry(path, route.entry, &part)) {
    // A package without the part shows the value as empty, so emptying it
    // changes nothing; a file that is no readable package is an error.
    PackageArchive package;
    // Opening the package tells a package lacking the part apart from a file that is no package at
    // all.
    return route.route == Route::kComparedText && text.empty() && OpenPackage(path, &package) ? ft_setsuccess
                                                                                              : ft_fileerror;
  }
  if (route.route == Route::kComparedText) {
    // The value as the reader shows it, from the one part that holds it: the
    // whole document need not be loaded to learn that nothing changes.
    std::string shown = part;
    // The comparison uses a normalised copy; the unmodified part is what gets patched.
    NormalizePartText(route.entry, &shown);
    // Only compared-text routes skip an unchanged value; last-saved-by is always rewritten.
    if (ReadElementText(shown, route.element) == text) return ft_setsuccess;
  }
  return WritePropertyInto(path, route.entry, route.element, text, &part);
}

int SetDateProperty(const std::string& path, const FieldRoute& route, int fieldType, const void* value) {
  // A non-date type or a null value is refused, as is a time with no text form below.
  if (fieldType != ft_datetime || !value) return ft_fieldempty;
  HostFileTime time;
  std::memcpy(&time, value, sizeof time);
  // The two 32-bit halves form one 64-bit time: high 1 and low 2 give 0x100000002.
  const uint64_t fileTime = (uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
  const std::string text = FormatW3cdtf(&fileTime);
  if (text.empty()) return ft_fieldempty;
  return WriteProperty(path, route.entry, route.element, text);
}

int SetNumberProperty(const std::string& path, int fieldIndex, const FieldRoute& route, const void* value) {
  if (!value) return ft_fieldempty;
  int32_t number = 0;
  // The bytes are copied out, so the host's buffer needs no particular alignment.
  std::memcpy(&number, value, sizeof number);
  // A count of revisions or of minutes is never negative; refused like a
  // date that has no text form.
  if (number < 0) {
    DebugLog("%s: %d is out of range (0 or more)\n", FieldLogName(fieldIndex), static_cast<int>(number));
    return ft_fieldempty;
  }
  char digits[16];
  // Sixteen characters hold any non-negative 32-bit value with its terminator.
  std::snprintf(digits, sizeof digits, "%d", static_cast<int>(number));
  return WriteProperty(path, route.entry, route.element, digits);
}

// The value is "KIND|PASSWORD". The password lives only in this frame and
// never reaches the log.
int SetProtection(const std::string& path, const void* value) {
  if (!value) return ft_fieldempty;
  const HostChar* request = static_cast<const HostChar*>(value);
  const size_t length = WideLength(request);
  size_t bar = 0;
  while (bar < length && request[bar] != u'|') ++bar;
  const std::u16string wideKind(request, bar);
  // Only the kind is checked and logged; the password is only hashed.
  if (HoldsUnstorableCharacter(FIELD_DOCUMENT_PROTECTION, wideKind)) return ft_fileerror;
  const std::string kind = WideToUtf8(wideKind);
  std::u16string password;
  WipeOnExit wipePassword{&password};
  if (bar < length) password.assign(request + bar + 1, length - bar - 1);

  ProtectionHash hash;
  // An empty password leaves the hash empty, so protection is stored without hash attributes.
  if (!password.empty() && !ComputeProtectionHash(password, &hash)) return ft_fileerror;
  return ResultOf(SetDocumentProtection(path, kind, hash));
}

int SetChoice(const std::string& path, int fieldIndex, void* value) {
  if (!value) return ft_fieldempty;
  const char* nested = ResolveChoiceText(value);
  if (!nested) nested = "(null)";
  // Anonymisation offers four choices, the two switches two each; the first choice of a switch
  // means on.
  const int count = fieldIndex == FIELD_ANONYMISATION ? 4 : 2;
  int index = -1;
  bool saved = false;
  switch (fieldIndex) {
    case FIELD_AUTO_UPDATE_STYLES: {
      DebugLog("FIELD_AUTO_UPDATE_STYLES: fieldValue=%p nestedChoice=%s\n", value, nested);
      index = ChoiceIndex(fieldIndex, value, count);
      if (index < 0) return ft_fieldempty;
      const bool enable = index == 0;
      DebugLog("FIELD_AUTO_UPDATE_STYLES: idx=%d enable=%d\n", index, enable ? 1 : 0);
      saved = SetSettingsSwitch(path, "linkStyles", enable);
      DebugLog("FIELD_AUTO_UPDATE_STYLES: idx=%d enable=%d saved=%d\n", index, enable ? 1 : 0, saved ? 1 : 0);
      break;
    }
    case FIELD_TRACK_CHANGES_ENABLED_DISABLED: {
      DebugLog("FIELD_TRACK_CHANGES_ENABLED_DISABLED: fieldValue=%p nestedChoice=%s\n", value, nested);
      index = ChoiceIndex(fieldIndex, value, count);
      if (index < 0) return ft_fieldempty;
      const bool enable = index == 0;
      saved = SetSettingsSwitch(path, "trackRevisions", enable);
      DebugLog("FIELD_TRACK_CHANGES_ENABLED_DISABLED: idx=%d enable=%d saved=%d\n", index, enable ? 1 : 0,
               saved ? 1 : 0);
      break;
    }
    // Reached only for anonymisation, since only three routes lead to SetChoice.
    default: {
      DebugLog("FIELD_ANONYMISATION: fieldValue=%p nestedChoice=%s\n", value, nested);
      index = ChoiceIndex(fieldIndex, value, count);
      if (index < 0) return ft_fieldempty;
      // Choice 0 removes nothing, 1 personal data, 2 dates, 3 both.
      const bool removePersonal = index == 1 || index == 3;
      const bool removeDate = index == 2 || index == 3;
      saved = SetAnonymisation(path, removePersonal, removeDate);
      DebugLog("FIELD_ANONYMISATION: idx=%d removePI=%d removeDate=%d saved=%d\n", index, removePersonal ? 1 : 0,
               removeDate ? 1 : 0, saved ? 1 : 0);
      break;
    }
  }
  return ResultOf(saved);
}

int RenameAuthors(const std::string& path, const void* value) {
  if (!value) return ft_fieldempty;
  const std::u16string request = WideValue(value);
  // Checked whole, before parsing turns an unpaired surrogate into U+FFFD.
  if (HoldsUnstorableCharacter(FIELD_TRACKED_CHANGES_AUTHORS, request)) return ft_fileerror;
  AuthorRenaming renaming;
  ParseRenameRequest(request, &renaming);
  // The request counts only with an all-authors name or a pair whose both sides are non-empty.
  bool anything = !renaming.allAuthorsName.empty();
  for (const auto& pair : renaming.pairs) {
    if (!pair.first.empty() && !pair.second.empty()) anything = true;
  }
  if (!anything) return ft_fieldempty;
  return ResultOf(RenameRevisionAuthors(path, renaming));
}

// A narrow host string (the host's code page) to UTF-16.
bool NarrowToWide(const char* text, std::u16string* wide) {
  std::string utf8;
  // The UTF-8 copy is wiped whether or not the second conversion succeeds, since it may hold a
  // password.
  if (!NarrowHostPathToUtf8(text, &utf8)) return false;
  const bool ok = Utf8ToWide(utf8, wide);
  WipeText(&utf8);
  return ok;
}

}  // namespace

int SetFieldValue(const HostChar* fileName, int fieldIndex, int unitIndex, int fieldType, void* fieldValue, int flags) {
  DebugLog("ContentSetValueW called: fieldIndex=%d fieldType=%d fieldValue=%p\n", fieldIndex, fieldType, fieldValue);
  // Index -1 clears the cache without needing a file name.
  if (fieldIndex == -1) {
    ClearDocumentCache();
    return ft_setsuccess;
  }
  if (!fileName) return ft_fieldempty;
  std::string path;
  if (!ToPackagePath(fileName, &path)) return ft_fieldempty;
  // A stop request left from earlier work is cleared before this edit starts.
  ClearStopRequest();
  // The unsigned cast sends negative indexes such as -2 past the bound, so they are not supported.
  if (static_cast<unsigned>(fieldIndex) > static_cast<unsigned>(kLastRoutedField)) return ft_notsupported;

  const FieldRoute& route = kRoutes[fieldIndex];
  // Every route reads the document and rewrites it: one editor at a time,
  // on the file the path finally names.
  DocumentEditLock lock;
  // Unsupported routes skip the lock; any other route fails when it cannot be taken.
  if (route.route != Route::kNotSupported && !lock.Acquire(&path)) return ft_fileerror;
  switch (route.route) {
    case Route::kComparedText:
    case Route::kText:
      return SetTextProperty(path, fieldIndex, route, fieldType, fieldValue);
    case Route::kDate:
      return SetDateProperty(path, route, fieldType, fieldValue);
    case Route::kNumber:
      return SetNumberProperty(path, fieldIndex, route, fieldValue);
    case Route::kProtection:
      return SetProtection(path, fieldValue);
    case Route::kAutoUpdateStyles:
    case Route::kAnonymisation:
    case Route::kTrackChanges:
      return SetChoice(path, fieldIndex, fieldValue);
    case Route::kAuthors:
      return RenameAuthors(path, fieldValue);
    case Route::kNotSupported:
      break;
  }
  return ft_notsupported;
}

QUILLET_EXPORT int QUILLET_API ContentSetValueW(const HostChar* FileName, int FieldIndex, int UnitIndex, int FieldType,
                                                void* FieldValue, int flags) {
  // Every exception becomes ft_fileerror, so none crosses the exported boundary into the host.
  try {
    return SetFieldValue(FileName, FieldIndex, UnitIndex, FieldType, FieldValue, flags);
  } catch (...) {
    return ft_fileerror;
  }
}

QUILLET_EXPORT int QUILLET_API ContentSetValue(const char* FileName, int FieldIndex, int UnitIndex, int FieldType,
                                               void* FieldValue, int flags) {
  try {
    DebugLog("ContentSetValue called: fieldIndex=%d\n", FieldIndex);
    // Handled before conversion, so clearing the cache needs no file name.
    if (FieldIndex == -1) {
      ClearDocumentCache();
      return ft_setsuccess;
    }
    if (!FileName) return ft_fieldempty;
    std::u16string wideName;
    if (!NarrowToWide(FileName, &wideName)) return ft_fieldempty;
    std::u16string wideValue;
    WipeOnExit wipeValue{&wideValue};  // it may be a protection request with its password
    void* value = FieldValue;
    // Only narrow string types are converted; other values are passed on as given.
    if (FieldValue && (FieldType == ft_string || FieldType == ft_stringw)) {
      if (!NarrowToWide(static_cast<const char*>(FieldValue), &wideValue)) return ft_fieldempty;
      // Points at the converted, terminated text, which stays alive and is wiped after
      // SetFieldValue returns.
      value = &wideValue[0];
    }
    return SetFieldValue(wideName.c_str(), FieldIndex, UnitIndex, FieldType, value, flags);
  } catch (...) {
    return ft_fileerror;
  }
}
