// Test helper: ZIP archives written byte by byte, for the damaged, lying and
// unusual archives that a ZIP library will not produce.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// One archive entry whose fields HandmadeZip writes as given, so a test can make a header disagree
// with its data.
struct HandmadeEntry {
  HandmadeEntry(std::string entryName, std::string entryData)
      : name(std::move(entryName)), data(std::move(entryData)) {}
  std::string name;
  std::string data;  ///< the entry's bytes as written (stored unless `method` says otherwise)
  // Written as is into both headers, as are the flags; the data is never compressed here, so a
  // nonzero method needs `data` already in that form.
  uint16_t method = 0;
  uint16_t flags = 0;
  std::optional<uint32_t> crc;           ///< default: CRC-32 of `data`
  std::optional<uint32_t> declaredSize;  ///< default: size of `data`
  std::string centralExtra;              ///< extra field of the directory record
};

// Reflected CRC-32, bit by bit: 0u - (crc & 1u) is all ones when the low bit is set, so the
// polynomial is XORed in only then; "123456789" gives 0xCBF43926.
inline uint32_t HandmadeCrc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Little-endian, low byte first: 0x0102 appends 02 then 01.
inline void HandmadePut16(std::string* out, uint32_t v) {
  out->push_back(static_cast<char>(v & 0xFF));
  out->push_back(static_cast<char>((v >> 8) & 0xFF));
}

inline void HandmadePut32(std::string* out, uint32_t v) {
  HandmadePut16(out, v & 0xFFFF);
  HandmadePut16(out, v >> 16);
}

inline void HandmadePut64(std::string* out, uint64_t v) {
  HandmadePut32(out, static_cast<uint32_t>(v & 0xFFFFFFFFu));
  HandmadePut32(out, static_cast<uint32_t>(v >> 32));
}

/// An Info-ZIP Unicode Path extra field claiming `unicodeName` for an entry stored as `storedName`.
inline std::string UnicodePathField(const std::string& storedName, const std::string& unicodeName) {
  std::string field;
  HandmadePut16(&field, 0x7075);
  // Data length: one version byte, the four-byte CRC of the stored name, then the name; a
  // five-byte name gives 10.
  HandmadePut16(&field, static_cast<uint32_t>(5 + unicodeName.size()));
  field.push_back(1);
  HandmadePut32(&field, HandmadeCrc32(storedName));
  field += unicodeName;
  return field;
}

inline std::string HandmadeZip(const std::vector<HandmadeEntry>& entries, const std::string& comment = "") {
  const uint32_t dosTime = 12u << 11;                    // 12:00:00
  const uint32_t dosDate = (40u << 9) | (1u << 5) | 1u;  // 2020-01-01
  std::string out;
  std::string directory;
  for (const HandmadeEntry& e : entries) {
    uint32_t offset = static_cast<uint32_t>(out.size());
    uint32_t crc = e.crc ? *e.crc : HandmadeCrc32(e.data);
    // A declaredSize goes only into the uncompressed-size field; the compressed size always
    // follows the real data length (see common).
    uint32_t size = e.declaredSize ? *e.declaredSize : static_cast<uint32_t>(e.data.size());
    // Fields shared by the local header and the directory record, in the same order in both.
    auto common = [&](std::string* h) {
      HandmadePut16(h, e.flags);
      HandmadePut16(h, e.method);
      HandmadePut16(h, dosTime);
      HandmadePut16(h, dosDate);
      HandmadePut32(h, crc);
      HandmadePut32(h, static_cast<uint32_t>(e.data.size()));
      HandmadePut32(h, size);
      HandmadePut16(h, static_cast<uint32_t>(e.name.size()));
    };
    out += std::string("PK\3\4", 4);
    HandmadePut16(&out, 20);
    common(&out);
    // The local header carries no extra field; centralExtra appears only in the directory record.
    HandmadePut16(&out, 0);
    out += e.name;
    out += e.data;

    directory += std::string("PK\1\2", 4);
    HandmadePut16(&directory, 20);
    // Version made by, then version needed.
    HandmadePut16(&directory, 20);
    common(&directory);
    HandmadePut16(&directory, static_cast<uint32_t>(e.centralExtra.size()));
    HandmadePut16(&directory, 0);  // comment
    HandmadePut16(&directory, 0);  // disk
    HandmadePut16(&directory, 0);  // internal attributes
    HandmadePut32(&directory, 0);  // external attributes
    HandmadePut32(&directory, offset);
    directory += e.name;
    directory += e.centralExtra;
  }
  // The directory follows the last entry's data; the end record gives its size and this offset.
  uint32_t directoryOffset = static_cast<uint32_t>(out.size());
  out += directory;
  out += std::string("PK\5\6", 4);
  // Disk numbers, then the entry count on this disk and in total, both the full count.
  HandmadePut16(&out, 0);
  HandmadePut16(&out, 0);
  HandmadePut16(&out, static_cast<uint32_t>(entries.size()));
  HandmadePut16(&out, static_cast<uint32_t>(entries.size()));
  HandmadePut32(&out, static_cast<uint32_t>(directory.size()));
  HandmadePut32(&out, directoryOffset);
  HandmadePut16(&out, static_cast<uint32_t>(comment.size()));
  out += comment;
  return out;
}
