#include "plugin/choices.h"

#include <cstdint>
#include <cstring>

#include "plugin/field_catalogue.h"

namespace {

const char* const kChoiceTexts[] = {
    "Yes", "No", "Enabled", "Disabled", "Personal information", "Date and time", "Personal information, Date and time",
};

// Below this a set-value pointer is a choice number the host passed in place
// of an address; no valid text lives in the first 64 KiB of an address space.
constexpr uintptr_t kLowestTextAddress = 0xFFFF;

}  // namespace

const char* ChoiceText(int fieldIndex, int index) {
  switch (fieldIndex) {
    case FIELD_AUTO_UPDATE_STYLES:
      return index == 0 ? "Yes" : "No";
    case FIELD_ANONYMISATION:
      switch (index) {
        case 1:
          return "Personal information";
        case 2:
          return "Date and time";
        case 3:
          return "Personal information, Date and time";
        default:
          return "No";
      }
    case FIELD_TRACK_CHANGES_ENABLED_DISABLED:
      return index == 0 ? "Enabled" : "Disabled";
    default:
      return "";
  }
}

const char* ResolveChoiceText(const void* value) {
  uintptr_t address = reinterpret_cast<uintptr_t>(value);
  if (address == 0 || address < kLowestTextAddress) return nullptr;
  const char* text = static_cast<const char*>(value);
  // Compare within the longest choice text so a short buffer is never read past its NUL.
  for (const char* choice : kChoiceTexts) {
    size_t n = std::strlen(choice);
    if (std::strncmp(text, choice, n + 1) == 0) return choice;
  }
  return nullptr;
}

int ChoiceIndex(int fieldIndex, const void* value, int count) {
  if (const char* text = ResolveChoiceText(value)) {
    auto is = [text](const char* choice) { return std::strcmp(text, choice) == 0; };
    switch (fieldIndex) {
      case FIELD_AUTO_UPDATE_STYLES:
        if (is("Yes")) return 0;
        if (is("No")) return 1;
        break;
      case FIELD_TRACK_CHANGES_ENABLED_DISABLED:
        if (is("Enabled")) return 0;
        if (is("Disabled")) return 1;
        break;
      case FIELD_ANONYMISATION:
        if (is("No")) return 0;
        if (is("Personal information")) return 1;
        if (is("Date and time")) return 2;
        if (is("Personal information, Date and time")) return 3;
        break;
      default:
        break;
    }
  }
  intptr_t n = reinterpret_cast<intptr_t>(value);
  if (n <= 0 || static_cast<uintptr_t>(n) >= kLowestTextAddress) return -1;
  if (n < count) return static_cast<int>(n);
  if (n == count) return static_cast<int>(n - 1);
  return -1;
}
