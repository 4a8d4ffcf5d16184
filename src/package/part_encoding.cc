/*
 * Finds out whether a part's bytes are UTF-16, either from a byte order mark or from "<?" written
 * in 16-bit units. It converts such a part to UTF-8 in place and renames the encoding its XML
 * declaration names. MakeEditablePartText goes through ConvertUtf16PartToUtf8, which goes through
 * DetectPartEncoding, so a part that is not UTF-16 never reaches the declaration rewrite.
 */
#include "package/part_encoding.h"

#include <cstring>

#include "text/ascii.h"
#include "text/text_codec.h"

namespace {

bool IsDeclarationSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

PartEncoding DetectPartEncoding(const std::string& bytes) {
  if (bytes.size() >= 2) {
    const auto first = static_cast<unsigned char>(bytes[0]);
    const auto second = static_cast<unsigned char>(bytes[1]);
    // A two-byte mark settles the byte order by itself; the four-byte mark-less patterns below are
    // only tried when neither mark is there.
    if (first == 0xFF && second == 0xFE) return PartEncoding::kUtf16LittleEndian;
    if (first == 0xFE && second == 0xFF) return PartEncoding::kUtf16BigEndian;
  }
  // Without a mark, the declaration's first two characters tell it.
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), "<\0?\0", 4) == 0) return PartEncoding::kUtf16LittleEndian;
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), "\0<\0?", 4) == 0) return PartEncoding::kUtf16BigEndian;
  return PartEncoding::kUtf8OrLegacy;
}

bool ConvertUtf16PartToUtf8(std::string* text) {
  const PartEncoding encoding = DetectPartEncoding(*text);
  if (encoding == PartEncoding::kUtf8OrLegacy) return false;
  const bool little = encoding == PartEncoding::kUtf16LittleEndian;
  size_t at = 0;
  // Detection only reports UTF-16 for texts of at least two bytes, so index 0 exists here; a
  // mark-less part starts with '<' or a zero byte, never 0xFF or 0xFE.
  const auto mark = static_cast<unsigned char>((*text)[0]);
  if (mark == 0xFF || mark == 0xFE) at = 2;
  std::u16string units;
  units.reserve((text->size() - at) / 2);
  // Stopping at at + 1 < size drops an odd last byte: 7 bytes with a mark give units from bytes 2
  // to 5, and byte 6 is left out.
  for (; at + 1 < text->size(); at += 2) {
    const auto a = static_cast<unsigned char>((*text)[at]);
    const auto b = static_cast<unsigned char>((*text)[at + 1]);
    // Little endian stores the low byte first, so E9 00 gives unit 0x00E9, and big endian's 00 E9
    // gives the same unit.
    units.push_back(static_cast<char16_t>(little ? (b << 8 | a) : (a << 8 | b)));
  }
  std::string utf8;
  AppendUtf16AsUtf8(units, &utf8);
  text->swap(utf8);
  return true;
}

void MakeEditablePartText(std::string* text) {
  if (!ConvertUtf16PartToUtf8(text)) return;
  // The rename only applies when the converted text opens with a declaration; anything else is
  // kept as converted.
  if (!StartsWith(*text, "<?xml")) return;
  const size_t close = text->find("?>");
  if (close == std::string::npos) return;
  // The value of encoding="..." (either quote) inside the declaration.
  const size_t name = text->find("encoding", 5);
  if (name == std::string::npos || name > close) return;
  size_t p = name + 8;
  while (p < close && IsDeclarationSpace((*text)[p])) ++p;
  if (p >= close || (*text)[p] != '=') return;
  ++p;
  while (p < close && IsDeclarationSpace((*text)[p])) ++p;
  if (p >= close || ((*text)[p] != '"' && (*text)[p] != '\'')) return;
  // The closing quote must match the opening one, and only the text between them is replaced, so
  // 'utf-16' becomes 'UTF-8' with its quotes kept.
  const size_t valueEnd = text->find((*text)[p], p + 1);
  if (valueEnd == std::string::npos || valueEnd > close) return;
  text->replace(p + 1, valueEnd - p - 1, "UTF-8");
}
