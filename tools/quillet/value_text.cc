#include "quillet/value_text.h"

#include "editing/storable_characters.h"

namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Decodes the sequence at `at`; false when it is no UTF-8 sequence. Encoded
// surrogates (ED A0..BF ..) are decoded: the Windows entry point writes an
// unpaired surrogate of its wide command line that way, so that it is named
// here instead of turning into U+FFFD unnoticed.
bool Decode(const std::string& text, size_t at, char32_t* codePoint, size_t* length) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  unsigned char low = 0x80, high = 0xBF;
  if (lead < 0x80) {
    *codePoint = lead;
    *length = 1;
    return true;
  }
  if (lead >= 0xC2 && lead <= 0xDF) {
    *length = 2;
    *codePoint = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    *length = 3;
    *codePoint = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    *length = 4;
    *codePoint = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return false;
  }
  if (text.size() - at < *length) return false;
  const unsigned char second = static_cast<unsigned char>(text[at + 1]);
  if (second < low || second > high) return false;
  for (size_t i = 1; i < *length; ++i) {
    const unsigned char byte = static_cast<unsigned char>(text[at + i]);
    if (!IsContinuation(byte)) return false;
    *codePoint = (*codePoint << 6) | (byte & 0x3F);
  }
  return true;
}

}  // namespace

std::string ValueTextProblem(const std::string& text, bool stored) {
  for (size_t at = 0; at < text.size();) {
    char32_t c = 0;
    size_t length = 0;
    if (!Decode(text, at, &c, &length)) {
      return "not valid UTF-8 (byte offset " + std::to_string(at) + ")";
    }
    const bool surrogate = c >= 0xD800 && c < 0xE000;
    if (surrogate && !stored) return "an unpaired surrogate (byte offset " + std::to_string(at) + ")";
    if (stored && !IsStorableCharacter(c)) return UnstorableCharacterReason(c);
    at += length;
  }
  return "";
}
