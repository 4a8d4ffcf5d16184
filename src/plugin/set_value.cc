#include "plugin/set_value.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/document_cache.h"
#include "analysis/field_table.h"
#include "contract/exports.h"
#include "editing/author_renaming.h"
#include "editing/property_change.h"
#include "editing/protection.h"
#include "editing/settings_patcher.h"
#include "editing/staged_package.h"
#include "editing/storable_characters.h"
#include "host/debug_log.h"
#include "package/document_lock.h"
#include "platform/platform.h"
#include "plugin/choices.h"
#include "plugin/rename_request.h"
#include "plugin/stop_flag.h"
#include "plugin/text_conversion.h"
#include "text/secret_wiping.h"

namespace {

// Overwrites a copy of a secret when its scope ends, however it ends.
struct WipeOnExit {
  std::u16string* text;
  ~WipeOnExit() { WipeText(text); }
};

// The name that begins the log lines of a change.
const char* FieldLogName(const FieldDefinition& field) { return field.logName; }

// A character XML 1.0 cannot hold would leave the part not well-formed, and
// other readers then refuse the whole document; such a value is refused
// before anything is read or written, and the log says why.
bool HoldsUnstorableCharacter(const FieldDefinition& field, const std::u16string& value) {
  char32_t found = 0;
  if (!FindUnstorableCharacter(value, &found)) return false;
  DebugLog("%s: %s\n", FieldLogName(field), UnstorableCharacterReason(found).c_str());
  return true;
}

std::u16string WideValue(const void* value) {
  const HostChar* text = static_cast<const HostChar*>(value);
  return std::u16string(text, WideLength(text));
}

// What staging one change gave: the host's code, and whether a new part
// text waits for the rewrite.
struct StagedChange {
  int result;
  bool staged;
};

StagedChange Refused(int result) { return {result, false}; }

StagedChange ResultOf(ChangeResult result) {
  switch (result) {
    case ChangeResult::kStaged:
      return {ft_setsuccess, true};
    case ChangeResult::kUnchanged:
      return {ft_setsuccess, false};
    case ChangeResult::kFailed:
      return Refused(ft_fileerror);
    case ChangeResult::kRefused:
      break;
  }
  return Refused(ft_fieldempty);
}

StagedChange StagedOrFailed(bool staged) { return staged ? StagedChange{ft_setsuccess, true} : Refused(ft_fileerror); }

StagedChange SetTextProperty(StagedPackage* package, const FieldDefinition& field, int fieldType, const void* value) {
  std::string text;
  if (value &&
      (fieldType == ft_string || fieldType == ft_fulltext || fieldType == ft_stringw || fieldType == ft_fulltextw)) {
    const std::u16string wide = WideValue(value);
    if (HoldsUnstorableCharacter(field, wide)) return Refused(ft_fileerror);
    text = WideToUtf8(wide);
  }
  return ResultOf(
      StagePropertyText(package, field.part, field.element, text, field.change == ChangeRoute::kComparedText));
}

StagedChange SetDateProperty(StagedPackage* package, const FieldDefinition& field, int fieldType, const void* value) {
  if (fieldType != ft_datetime || !value) return Refused(ft_fieldempty);
  HostFileTime time;
  std::memcpy(&time, value, sizeof time);
  const uint64_t fileTime = (uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
  return ResultOf(StagePropertyDate(package, field.part, field.element, fileTime));
}

StagedChange SetNumberProperty(StagedPackage* package, const FieldDefinition& field, const void* value) {
  if (!value) return Refused(ft_fieldempty);
  int32_t number = 0;
  std::memcpy(&number, value, sizeof number);
  // A count of revisions or of minutes is never negative; refused like a
  // date that has no text form.
  if (number < 0) {
    DebugLog("%s: %d is out of range (0 or more)\n", FieldLogName(field), static_cast<int>(number));
    return Refused(ft_fieldempty);
  }
  return ResultOf(StagePropertyNumber(package, field.part, field.element, number));
}

// The value is "KIND|PASSWORD". The password lives only in this frame and
// never reaches the log.
StagedChange SetProtection(StagedPackage* package, const FieldDefinition& field, const void* value) {
  if (!value) return Refused(ft_fieldempty);
  const HostChar* request = static_cast<const HostChar*>(value);
  const size_t length = WideLength(request);
  size_t bar = 0;
  while (bar < length && request[bar] != u'|') ++bar;
  const std::u16string wideKind(request, bar);
  if (HoldsUnstorableCharacter(field, wideKind)) return Refused(ft_fileerror);
  const std::string kind = WideToUtf8(wideKind);
  std::u16string password;
  WipeOnExit wipePassword{&password};
  if (bar < length) password.assign(request + bar + 1, length - bar - 1);

  return StagedOrFailed(StageProtection(package, kind, password));
}

StagedChange SetChoice(StagedPackage* package, const FieldDefinition& field, void* value) {
  if (!value) return Refused(ft_fieldempty);
  const char* nested = ResolveChoiceText(value);
  if (!nested) nested = "(null)";
  const char* name = FieldLogName(field);
  DebugLog("%s: fieldValue=%p nestedChoice=%s\n", name, value, nested);
  const int index = ChoiceIndex(field.index, value, field.change == ChangeRoute::kAnonymisation ? 4 : 2);
  if (index < 0) return Refused(ft_fieldempty);
  bool saved = false;
  if (field.change == ChangeRoute::kAnonymisation) {
    const bool removePersonal = index == 1 || index == 3;
    const bool removeDate = index == 2 || index == 3;
    saved = StageAnonymisation(package, removePersonal, removeDate);
    DebugLog("%s: idx=%d removePI=%d removeDate=%d saved=%d\n", name, index, removePersonal ? 1 : 0, removeDate ? 1 : 0,
             saved ? 1 : 0);
  } else {
    // A settings switch: the first choice turns it on.
    const bool enable = index == 0;
    if (field.change == ChangeRoute::kAutoUpdateStyles) {
      DebugLog("%s: idx=%d enable=%d\n", name, index, enable ? 1 : 0);
    }
    saved = StageSettingsSwitch(package, field.element, enable);
    DebugLog("%s: idx=%d enable=%d saved=%d\n", name, index, enable ? 1 : 0, saved ? 1 : 0);
  }
  return StagedOrFailed(saved);
}

StagedChange RenameAuthors(StagedPackage* package, const FieldDefinition& field, const void* value) {
  if (!value) return Refused(ft_fieldempty);
  const std::u16string request = WideValue(value);
  // Checked whole, before parsing turns an unpaired surrogate into U+FFFD.
  if (HoldsUnstorableCharacter(field, request)) return Refused(ft_fileerror);
  AuthorRenaming renaming;
  ParseRenameRequest(request, &renaming);
  bool anything = !renaming.allAuthorsName.empty();
  for (const auto& pair : renaming.pairs) {
    if (!pair.first.empty() && !pair.second.empty()) anything = true;
  }
  if (!anything) return Refused(ft_fieldempty);
  return ResultOf(StageAuthorRenaming(package, renaming));
}

// A narrow host string (the host's code page) to UTF-16.
bool NarrowToWide(const char* text, std::u16string* wide) {
  std::string utf8;
  if (!NarrowHostPathToUtf8(text, &utf8)) return false;
  const bool ok = Utf8ToWide(utf8, wide);
  WipeText(&utf8);
  return ok;
}

// Decodes one change by its row's route and stages it.
StagedChange StageFieldChange(StagedPackage* package, const FieldDefinition& field, int fieldType, void* value) {
  switch (field.change) {
    case ChangeRoute::kComparedText:
    case ChangeRoute::kText:
      return SetTextProperty(package, field, fieldType, value);
    case ChangeRoute::kDate:
      return SetDateProperty(package, field, fieldType, value);
    case ChangeRoute::kNumber:
      return SetNumberProperty(package, field, value);
    case ChangeRoute::kProtection:
      return SetProtection(package, field, value);
    case ChangeRoute::kAutoUpdateStyles:
    case ChangeRoute::kAnonymisation:
    case ChangeRoute::kTrackChanges:
      return SetChoice(package, field, value);
    case ChangeRoute::kAuthors:
      return RenameAuthors(package, field, value);
    case ChangeRoute::kNotSupported:
      break;
  }
  return Refused(ft_notsupported);
}

// The row that routes a change; null for a field that cannot be changed.
const FieldDefinition* RoutedField(int fieldIndex) {
  const FieldDefinition* field = FindFieldDefinition(fieldIndex);
  return field && field->change != ChangeRoute::kNotSupported ? field : nullptr;
}

}  // namespace

int ApplyFieldChanges(std::string path, QuilletFieldChange* changes, size_t count) {
  return ApplyFieldChangesAnd(std::move(path), changes, count, nullptr);
}

int ApplyFieldChangesAnd(std::string path, QuilletFieldChange* changes, size_t count,
                         const std::function<bool(StagedPackage* package)>& more) {
  ClearStopRequest();
  // Whatever ends the call early (an exception included) leaves every change
  // not yet decided saying that it failed.
  bool routed = false;
  for (size_t i = 0; i < count; ++i) {
    changes[i].result = RoutedField(changes[i].fieldIndex) ? ft_fileerror : ft_notsupported;
    changes[i].written = 0;
    routed = routed || changes[i].result != ft_notsupported;
  }
  // Every route reads the document and the rewrite replaces it: one editor
  // at a time, on the file the path finally names, from before the first
  // read until the new document is in place.
  DocumentEditLock lock;
  bool moreFailed = false;
  if ((routed || more) && lock.Acquire(&path)) {
    StagedPackage package{path, {}, {}};
    std::vector<bool> staged(count, false);
    for (size_t i = 0; i < count; ++i) {
      const FieldDefinition* field = RoutedField(changes[i].fieldIndex);
      if (!field) continue;
      const StagedChange change = StageFieldChange(&package, *field, changes[i].fieldType, changes[i].fieldValue);
      changes[i].result = change.result;
      staged[i] = change.staged;
    }
    bool accepted = true;
    for (size_t i = 0; i < count; ++i) accepted = accepted && changes[i].result == ft_setsuccess;
    if (accepted && more && !more(&package)) {
      accepted = false;
      moreFailed = true;
    }
    // A refused change keeps every other one out of the document too: the
    // caller asked for all of them together.
    if (accepted && !(package.edits.empty() && package.removals.empty())) {
      if (WriteStagedPackage(package)) {
        // The next value request reads the new file.
        ClearDocumentCache();
        for (size_t i = 0; i < count; ++i) changes[i].written = staged[i] ? 1 : 0;
      } else {
        for (size_t i = 0; i < count; ++i) {
          if (staged[i]) changes[i].result = ft_fileerror;
        }
        moreFailed = moreFailed || static_cast<bool>(more);
      }
    }
  } else if (more) {
    moreFailed = true;
  }
  for (size_t i = 0; i < count; ++i) {
    if (changes[i].result != ft_setsuccess) return changes[i].result;
  }
  return moreFailed ? ft_fileerror : ft_setsuccess;
}

int SetFieldValue(const HostChar* fileName, int fieldIndex, int unitIndex, int fieldType, void* fieldValue, int flags) {
  DebugLog("ContentSetValueW called: fieldIndex=%d fieldType=%d fieldValue=%p\n", fieldIndex, fieldType, fieldValue);
  if (fieldIndex == -1) {
    ClearDocumentCache();
    return ft_setsuccess;
  }
  if (!fileName) return ft_fieldempty;
  std::string path;
  if (!ToPackagePath(fileName, &path)) return ft_fieldempty;
  QuilletFieldChange change{fieldIndex, unitIndex, fieldType, fieldValue, ft_fileerror, 0};
  return ApplyFieldChanges(std::move(path), &change, 1);
}

QUILLET_EXPORT int QUILLET_API ContentSetValueW(const HostChar* FileName, int FieldIndex, int UnitIndex, int FieldType,
                                                void* FieldValue, int flags) {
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
    if (FieldValue && (FieldType == ft_string || FieldType == ft_stringw)) {
      if (!NarrowToWide(static_cast<const char*>(FieldValue), &wideValue)) return ft_fieldempty;
      value = &wideValue[0];
    }
    return SetFieldValue(wideName.c_str(), FieldIndex, UnitIndex, FieldType, value, flags);
  } catch (...) {
    return ft_fileerror;
  }
}
