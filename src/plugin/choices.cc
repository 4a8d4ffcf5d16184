#include "plugin/choices.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "plugin/field_catalogue.h"

namespace {

// The three multiple-choice fields. Their texts are the units of their
// catalogue rows, in the host's "a|b|c" form; `unset` is the choice of a
// document that does not name the setting, also given for an index outside
// the list.
struct ChoiceField {
  int fieldIndex;
  int unset;
};
constexpr ChoiceField kChoiceFields[] = {
    {FIELD_AUTO_UPDATE_STYLES, 1},
    {FIELD_ANONYMISATION, 0},
    {FIELD_TRACK_CHANGES_ENABLED_DISABLED, 1},
};

struct ChoiceTexts {
  int fieldIndex;
  int unset;
  std::vector<std::string> texts;
};

// Split once, on first use; the strings live as long as the process, so the
// pointers handed out stay valid.
const std::vector<ChoiceTexts>& AllChoices() {
  static const std::vector<ChoiceTexts> all = [] {
    std::vector<ChoiceTexts> fields;
    for (const ChoiceField& field : kChoiceFields) {
      ChoiceTexts choices{field.fieldIndex, field.unset, {}};
      const std::string units = FindField(field.fieldIndex)->units;
      for (size_t start = 0;;) {
        const size_t bar = units.find('|', start);
        choices.texts.push_back(units.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
      }
      fields.push_back(std::move(choices));
    }
    return fields;
  }();
  return all;
}

const ChoiceTexts* ChoicesOf(int fieldIndex) {
  for (const ChoiceTexts& choices : AllChoices()) {
    if (choices.fieldIndex == fieldIndex) return &choices;
  }
  return nullptr;
}

// Below this a set-value pointer is a choice number the host passed in place
// of an address; no valid text lives in the first 64 KiB of an address space.
constexpr uintptr_t kLowestTextAddress = 0xFFFF;

}  // namespace

const char* ChoiceText(int fieldIndex, int index) {
  const ChoiceTexts* choices = ChoicesOf(fieldIndex);
  if (!choices) return "";
  if (index < 0 || static_cast<size_t>(index) >= choices->texts.size()) index = choices->unset;
  return choices->texts[static_cast<size_t>(index)].c_str();
}

const char* ResolveChoiceText(const void* value) {
  uintptr_t address = reinterpret_cast<uintptr_t>(value);
  if (address == 0 || address < kLowestTextAddress) return nullptr;
  const char* text = static_cast<const char*>(value);
  // Compare within each choice text and its NUL, so a short buffer is never
  // read past its own NUL.
  for (const ChoiceTexts& choices : AllChoices()) {
    for (const std::string& choice : choices.texts) {
      if (std::strncmp(text, choice.c_str(), choice.size() + 1) == 0) return choice.c_str();
    }
  }
  return nullptr;
}

int ChoiceIndex(int fieldIndex, const void* value, int count) {
  const ChoiceTexts* choices = ChoicesOf(fieldIndex);
  if (const char* text = ResolveChoiceText(value); text && choices) {
    for (size_t i = 0; i < choices->texts.size(); ++i) {
      if (choices->texts[i] == text) return static_cast<int>(i);
    }
  }
  intptr_t n = reinterpret_cast<intptr_t>(value);
  if (n <= 0 || static_cast<uintptr_t>(n) >= kLowestTextAddress) return -1;
  if (n < count) return static_cast<int>(n);
  if (n == count) return static_cast<int>(n - 1);
  return -1;
}
