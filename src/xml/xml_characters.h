// The character classes of XML markup as tinyxml2 9 (our parser) reads them:
// the reading scan and the editors' tokens share them, so both take the same
// bytes for blanks and names.
#pragma once

namespace xml_characters {

enum Class : unsigned char { kSpace = 1, kNameStart = 2, kNameChar = 4 };

struct Table {
  unsigned char of[256];
};

// White space is the six ASCII space characters; names start with a letter,
// ':', '_' or any byte from 0x80 up and go on with those, digits, '.' and '-'.
constexpr Table MakeTable() {
  Table table{};
  for (int c = 0; c < 256; ++c) {
    unsigned char bits = 0;
    if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r') bits |= kSpace;
    if (c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == ':' || c == '_')
      bits |= kNameStart | kNameChar;
    if ((c >= '0' && c <= '9') || c == '.' || c == '-') bits |= kNameChar;
    table.of[c] = bits;
  }
  return table;
}

inline constexpr Table kTable = MakeTable();

}  // namespace xml_characters

/// True for the blanks XML markup allows between names and attributes.
inline bool IsXmlSpace(char c) {
  return (xml_characters::kTable.of[static_cast<unsigned char>(c)] & xml_characters::kSpace) != 0;
}

/// True for a byte that can start a name.
inline bool IsXmlNameStart(char c) {
  return (xml_characters::kTable.of[static_cast<unsigned char>(c)] & xml_characters::kNameStart) != 0;
}

/// True for a byte that can continue a name.
inline bool IsXmlNameChar(char c) {
  return (xml_characters::kTable.of[static_cast<unsigned char>(c)] & xml_characters::kNameChar) != 0;
}
