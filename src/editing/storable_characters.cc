/*
 * Checks characters against the XML 1.0 Char rule and words the refusal; FindUnstorableCharacter
 * walks UTF-16 code units and stops at the first one IsStorableCharacter rejects.
 */
#include "editing/storable_characters.h"

#include <cstdio>

#include "text/text_codec.h"

// The characters the XML 1.0 Char production leaves out; every supplementary
// character is allowed.
bool IsStorableCharacter(char32_t c) {
  if (c < 0x20) return c == 0x09 || c == 0x0A || c == 0x0D;
  if (IsSurrogate(c)) return false;
  return c != 0xFFFE && c != 0xFFFF;
}

bool FindUnstorableCharacter(const std::u16string& text, char32_t* found) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i];
    // A well-formed pair is one supplementary character, which is always allowed, so both units
    // are skipped; a lone surrogate falls through and is refused as its own unit.
    if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      ++i;
      continue;
    }
    if (!IsStorableCharacter(c)) {
      *found = c;
      return true;
    }
  }
  return false;
}

std::string UnstorableCharacterReason(char32_t character) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(character));
  const bool surrogate = IsSurrogate(character);
  return std::string(code) + (surrogate ? " (an unpaired surrogate)" : "") + " cannot be stored in a document";
}
