// The small entry points: field enumeration, flags, sort order, detect string
// and the host's notices.
#include <cstring>

#include "analysis/document_cache.h"
#include "contract/exports.h"
#include "host/debug_log.h"
#include "host/language.h"
#include "plugin/field_catalogue.h"
#include "plugin/stop_flag.h"

std::atomic<bool> StopRequested{false};

namespace {

void CopyTruncated(char* target, const char* source, int maxlen) {
  if (!target || maxlen <= 0) return;
  size_t room = static_cast<size_t>(maxlen) - 1;
  size_t n = std::strlen(source);
  if (n > room) n = room;
  std::memcpy(target, source, n);
  target[n] = '\0';
}

// The quoted form is the only one Linux hosts understand, and Windows hosts
// read it too, so every build answers the same expression.
constexpr char kDetectString[] = "EXT=\"DOCX\" | EXT=\"DOCM\" | EXT=\"DOTX\" | EXT=\"DOTM\"";
constexpr int kDetectLength = sizeof kDetectString - 1;

// A notice that the host is about to show fresh data: the language may have
// changed in its configuration, and files may have changed on disk.
void RefreshForNewView() {
  RefreshLanguageCache();
  ClearDocumentCache();
}

void StopAndForget() {
  RequestStop();
  ClearDocumentCache();
}

}  // namespace

QUILLET_EXPORT int QUILLET_API ContentGetSupportedField(int FieldIndex, char* FieldName, char* Units, int maxlen) {
  const FieldDescriptor* field = FindField(FieldIndex);
  if (!field) return ft_nomorefields;
  CopyTruncated(FieldName, field->name, maxlen);
  CopyTruncated(Units, field->units, maxlen);
  return field->fieldType;
}

QUILLET_EXPORT int QUILLET_API ContentGetSupportedFieldFlags(int FieldIndex) {
  try {
    DebugLog("ContentGetSupportedFieldFlags called: fieldIndex=%d\n", FieldIndex);
  } catch (...) {
  }
  if (FieldIndex == -1) return contflags_edit | contflags_fieldedit;
  const FieldDescriptor* field = FindField(FieldIndex);
  return field ? field->flags : 0;
}

QUILLET_EXPORT int QUILLET_API ContentGetDefaultSortOrder(int FieldIndex) {
  // Dates and numbers list the largest first.
  const FieldDescriptor* field = FindField(FieldIndex);
  return field ? field->sortOrder : 1;
}

QUILLET_EXPORT int QUILLET_API ContentGetDetectString(char* DetectString, int maxlen) {
  if (!DetectString || maxlen < kDetectLength + 1) return 1;
  std::memcpy(DetectString, kDetectString, kDetectLength + 1);
  return 0;
}

QUILLET_EXPORT int QUILLET_API ContentGetDetectStringW(HostChar* DetectString, int maxlen) {
  if (!DetectString || maxlen <= 0 || maxlen < kDetectLength + 1) return 1;
  for (int i = 0; i <= kDetectLength; ++i) DetectString[i] = static_cast<HostChar>(kDetectString[i]);
  return 0;
}

QUILLET_EXPORT void QUILLET_API ContentStopGetValue(const char* FileName) {
  try {
    StopAndForget();
  } catch (...) {
  }
}

QUILLET_EXPORT void QUILLET_API ContentStopGetValueW(const HostChar* FileName) {
  try {
    StopAndForget();
  } catch (...) {
  }
}

QUILLET_EXPORT void QUILLET_API ContentPluginUnloading(void) {
  try {
    StopAndForget();
  } catch (...) {
  }
}

QUILLET_EXPORT void QUILLET_API ContentSendStateInformation(int state, const char* path) {
  if (state != contst_readnewdir && state != contst_refreshpressed) return;
  try {
    RefreshForNewView();
  } catch (...) {
  }
}

QUILLET_EXPORT void QUILLET_API ContentSendStateInformationW(int state, const HostChar* path) {
  ContentSendStateInformation(state, nullptr);
}
