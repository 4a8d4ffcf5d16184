// Any bytes as a .docx, changed through each editing route as a host changes
// a field. A failed change must leave the file byte for byte as it was; no
// change may leave a temporary file behind; the result must read as any
// document does.
//
// Input: one byte choosing the route, one byte choosing its value, then the
// package bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "contract/exports.h"
#include "contract/host_interface.h"
#include "fuzz_support.h"
#include "package_mutator.h"
#include "platform/platform.h"
#include "plugin/field_catalogue.h"

namespace {

const char16_t* const kTexts[] = {u"Quillet", u"", u"a & b < c > \"d\" 'e'", u"\u00e9t\u00e9 \u2603 \U0001F600",
                                  u"]]><!--x-->&amp;"};
constexpr size_t kTextCount = sizeof kTexts / sizeof kTexts[0];

const char* const kChoices[] = {
    "Yes", "No", "Enabled", "Disabled", "Personal information", "Date and time", "Personal information, Date and time"};

const char16_t* const kProtections[] = {u"Read-only|",     u"Filling in forms|", u"Comments|",     u"Tracked changes|",
                                        u"No protection|", u"Read-only|secret",  u"No protection", u"Unknown kind|x"};
constexpr size_t kProtectionCount = sizeof kProtections / sizeof kProtections[0];

const char16_t* const kRenamings[] = {
    u"Quillet",  // every author
    u"Author|Quillet",   u"|Quillet", u"a|b", u"PAIR\tAuthor\tQuillet\nALL\tOther", u"PAIR\t&amp;\t\"<'\r\nPAIR\tx\t",
    u"ALL\t\u00e9\u2603"};
constexpr size_t kRenamingCount = sizeof kRenamings / sizeof kRenamings[0];

// The text fields, date fields and number fields a host may set.
constexpr int kTextFields[] = {FIELD_TITLE,    FIELD_SUBJECT,  FIELD_AUTHOR,         FIELD_MANAGER,      FIELD_COMPANY,
                               FIELD_KEYWORDS, FIELD_COMMENTS, FIELD_HYPERLINK_BASE, FIELD_LAST_SAVED_BY};
constexpr int kDateFields[] = {FIELD_CREATED, FIELD_MODIFIED, FIELD_PRINTED};
constexpr int kNumberFields[] = {FIELD_REVISION_NUMBER, FIELD_TOTAL_EDITING_TIME};

enum Route { kSwitch, kAnonymisation, kProtection, kText, kDate, kNumber, kRenaming, kRouteCount };

int ChangeField(const std::u16string& hostPath, uint8_t route, uint8_t choice) {
  const HostChar* name = hostPath.c_str();
  switch (route % kRouteCount) {
    case kSwitch: {
      // Styles or change tracking, on or off; a choice number in place of
      // text, as some hosts pass it, for the odd values.
      const int field = choice & 1 ? FIELD_TRACK_CHANGES_ENABLED_DISABLED : FIELD_AUTO_UPDATE_STYLES;
      const bool on = choice & 2;
      if (choice & 4) {
        void* number = reinterpret_cast<void*>(static_cast<uintptr_t>(on ? 1 : 2));
        return ContentSetValueW(name, field, 0, ft_multiplechoice, number, 0);
      }
      const char* text = field == FIELD_AUTO_UPDATE_STYLES ? (on ? "Yes" : "No") : (on ? "Enabled" : "Disabled");
      std::string copy = text;
      return ContentSetValueW(name, field, 0, ft_multiplechoice, &copy[0], 0);
    }
    case kAnonymisation: {
      std::string copy = kChoices[choice % 7];
      return ContentSetValueW(name, FIELD_ANONYMISATION, 0, ft_multiplechoice, &copy[0], 0);
    }
    case kProtection: {
      std::u16string request = kProtections[choice % kProtectionCount];
      return ContentSetValueW(name, FIELD_DOCUMENT_PROTECTION, 0, ft_stringw, &request[0], 0);
    }
    case kText: {
      const int field = kTextFields[choice % (sizeof kTextFields / sizeof kTextFields[0])];
      std::u16string value = kTexts[(choice / 16) % kTextCount];
      return ContentSetValueW(name, field, 0, ft_stringw, &value[0], 0);
    }
    case kDate: {
      const int field = kDateFields[choice % 3];
      // 2019-03-05T11:22:33Z, the first representable instant, and the
      // largest file time.
      const uint64_t times[] = {132012109530000000ull, 0, 0x7FFFFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFFFull};
      const uint64_t time = times[(choice / 4) % 4];
      HostFileTime value{static_cast<uint32_t>(time), static_cast<uint32_t>(time >> 32)};
      return ContentSetValueW(name, field, 0, ft_datetime, &value, 0);
    }
    case kNumber: {
      const int field = kNumberFields[choice % 2];
      const int32_t numbers[] = {7, 0, -1, 2147483647, -2147483647 - 1};
      int32_t value = numbers[(choice / 2) % 5];
      return ContentSetValueW(name, field, 0, ft_numeric_32, &value, 0);
    }
    default: {
      std::u16string request = kRenamings[choice % kRenamingCount];
      return ContentSetValueW(name, FIELD_TRACKED_CHANGES_AUTHORS, 0, ft_stringw, &request[0], 0);
    }
  }
}

std::string FileName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t route = data[0];
  const uint8_t choice = data[1];
  const std::string before(reinterpret_cast<const char*>(data + 2), size - 2);
  const std::string path = FreshDocumentPath();
  if (!WriteFileBytes(path, before)) __builtin_trap();
  const std::u16string hostPath = U16(path);

  const int result = ChangeField(hostPath, route, choice);
  if (result != ft_setsuccess) {
    if (!FileExists(path)) {
      std::fprintf(stderr, "fuzz: the document is gone after a failed change (%d)\n", result);
      __builtin_trap();
    }
    if (ReadFileBytes(path) != before) {
      std::fprintf(stderr, "fuzz: a failed change (%d) altered the document\n", result);
      __builtin_trap();
    }
  }
  for (const std::string& entry : FolderEntries(FuzzFolder())) {
    if (entry != FileName(path)) {
      std::fprintf(stderr, "fuzz: '%s' left beside the document\n", entry.c_str());
      __builtin_trap();
    }
  }
  ReadEveryField(hostPath);
  ForgetDocument(hostPath);
  RemoveIfPresent(path);
  return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int randomSeed) {
  return MutatePackage(data, size, maxSize, randomSeed, 2);
}
