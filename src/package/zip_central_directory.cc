/*
 * Decodes the little-endian fields of the classic ZIP end record, the ZIP64 locator and end
 * record, and the central directory records, all from bytes the caller hands in. A reader first
 * finds a candidate with FindZipEndRecordBefore, decodes it with DecodeZipEndRecord, and checks
 * its comment with ZipEndCommentCutShort. It then follows the locator with FindZip64EndRecord,
 * which is the only function that reads more bytes, through the callback. Last, it passes the
 * directory bytes and count to ParseZipDirectoryRecords. No state is shared between calls; each
 * function works only on its arguments.
 */
#include "package/zip_central_directory.h"

#include <algorithm>
#include <cstring>

namespace {

// A 32-bit field of all ones means its real value lies in a ZIP64 extra field or in the ZIP64 end
// record.
constexpr uint32_t kInZip64Field32 = 0xFFFFFFFFu;
constexpr uint16_t kInZip64Field16 = 0xFFFFu;
constexpr uint16_t kZip64ExtraId = 0x0001;

// The caller must make sure two bytes are readable; the cast to unsigned char keeps bytes above
// 0x7F from sign-extending.
uint16_t Get16(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

// The low half comes first, so the bytes 01 02 03 04 give 0x04030201.
uint32_t Get32(const char* p) { return Get16(p) | static_cast<uint32_t>(Get16(p + 2)) << 16; }

uint64_t Get64(const char* p) { return Get32(p) | static_cast<uint64_t>(Get32(p + 4)) << 32; }

// The size check comes before `bytes.size() - 4` so that the subtraction cannot wrap on a string
// shorter than four bytes.
bool HasSignature(std::string_view bytes, size_t at, const char* signature) {
  return bytes.size() >= 4 && at <= bytes.size() - 4 && std::memcmp(bytes.data() + at, signature, 4) == 0;
}

// Only the values whose short form is all ones are in a ZIP64 extra field,
// in this order. False when the field is too short for them.
bool TakeZip64Values(const char* field, size_t length, uint32_t size, uint32_t compressed, uint32_t offset,
                     ZipDirectoryEntry* entry) {
  // Each value taken consumes 8 bytes, so every deferred value is read just after the ones
  // deferred before it.
  auto take = [&](uint64_t* value) {
    if (length < 8) return false;
    *value = Get64(field);
    field += 8;
    length -= 8;
    return true;
  };
  // For example, with size and offset all ones but compressed not, the field needs 16 bytes: size
  // comes from the first 8 and offset from the next 8.
  if (size == kInZip64Field32 && !take(&entry->size)) return false;
  if (compressed == kInZip64Field32 && !take(&entry->compressedSize)) return false;
  if (offset == kInZip64Field32 && !take(&entry->localOffset)) return false;
  return true;
}

}  // namespace

// The check is written as `at > size - 22` after `size >= 22` so that it cannot overflow; the
// comment length at offset 20 is left to ZipEndCommentCutShort.
bool DecodeZipEndRecord(std::string_view tail, size_t at, uint64_t tailOffset, ZipDirectoryPlace* place) {
  if (tail.size() < kZipEndRecordSize || at > tail.size() - kZipEndRecordSize) return false;
  if (!HasSignature(tail, at, "PK\5\6")) return false;
  const char* record = tail.data() + at;
  place->disk = Get16(record + 4);
  place->directoryDisk = Get16(record + 6);
  place->countHere = Get16(record + 8);
  place->count = Get16(record + 10);
  place->size = Get32(record + 12);
  place->offset = Get32(record + 16);
  // This is a position in the file, not in `tail`.
  place->recordOffset = tailOffset + at;
  return true;
}

// A record that does not fit counts as cut short. For example, a tail of 100 bytes with the record
// at 60 leaves 18 comment bytes, so an announced length of 30 gives true.
bool ZipEndCommentCutShort(std::string_view tail, size_t at) {
  if (tail.size() < kZipEndRecordSize || at > tail.size() - kZipEndRecordSize) return true;
  return tail.size() - at - kZipEndRecordSize < Get16(tail.data() + at + 20);
}

// Only the total count, the size and the offset are tested; the disk fields and the count on this
// disk are not.
bool ZipEndRecordDefersToZip64(std::string_view tail, size_t at) {
  if (tail.size() < kZipEndRecordSize || at > tail.size() - kZipEndRecordSize) return false;
  const char* record = tail.data() + at;
  return Get16(record + 10) == kInZip64Field16 || Get32(record + 12) == kInZip64Field32 ||
         Get32(record + 16) == kInZip64Field32;
}

Zip64Lookup FindZip64EndRecord(std::string_view tail, size_t at, uint64_t tailOffset, uint64_t fileSize,
                               const ZipReadAt& read, ZipDirectoryPlace* place) {
  // The locator takes the 20 bytes just before the end record. Its 8-byte field at offset 8 is the
  // file position of the ZIP64 end record.
  if (at < kZip64LocatorSize || !HasSignature(tail, at - kZip64LocatorSize, "PK\6\7")) return Zip64Lookup::kNoLocator;
  const uint64_t recordOffset = Get64(tail.data() + at - kZip64LocatorSize + 8);
  // The ZIP64 end record lies before its locator.
  const uint64_t locatorOffset = tailOffset + at - kZip64LocatorSize;
  std::string record;
  // The record must fit inside the file, start before its locator, come back at exactly 56 bytes
  // and carry its signature. `fileSize < 56` is tested first so that the subtraction cannot wrap.
  if (fileSize < kZip64EndRecordSize || recordOffset > fileSize - kZip64EndRecordSize ||
      recordOffset >= locatorOffset || !read(recordOffset, kZip64EndRecordSize, &record) ||
      record.size() != kZip64EndRecordSize || !HasSignature(record, 0, "PK\6\6")) {
    return Zip64Lookup::kMisplaced;
  }
  // `place` is written only here, so on kNoLocator or kMisplaced the caller keeps what the classic
  // record said.
  place->disk = Get32(record.data() + 16);
  place->directoryDisk = Get32(record.data() + 20);
  place->countHere = Get64(record.data() + 24);
  place->count = Get64(record.data() + 32);
  place->size = Get64(record.data() + 40);
  place->offset = Get64(record.data() + 48);
  place->recordOffset = recordOffset;
  return Zip64Lookup::kFound;
}

// Starting at min(before, size - 21) and decrementing first makes the first position tested
// min(before - 1, size - 22). For example, with 100 bytes and before = 100 the scan begins at 78,
// so a signature in the last 21 bytes is never returned. Passing a found position as `before`
// moves on to the next candidate further back.
size_t FindZipEndRecordBefore(std::string_view tail, size_t before) {
  if (tail.size() < kZipEndRecordSize) return std::string_view::npos;
  size_t pos = std::min(before, tail.size() - kZipEndRecordSize + 1);
  while (pos-- > 0) {
    if (std::memcmp(tail.data() + pos, "PK\5\6", 4) == 0) return pos;
  }
  return std::string_view::npos;
}

// Every record takes at least 46 bytes, so 100 bytes can hold at most 2 records.
bool ParseZipDirectoryRecords(std::string_view bytes, uint64_t count, ZipRecordRules rules,
                              std::vector<ZipDirectoryEntry>* entries) {
  // A count no directory of this size can hold is refused before anything
  // is allocated for it.
  if (count > bytes.size() / kZipDirectoryRecordSize) return false;
  const bool strict = rules == ZipRecordRules::kStrict;
  // On false, `entries` keeps the records decoded before the failure.
  entries->clear();
  entries->reserve(static_cast<size_t>(count));
  size_t pos = 0;
  for (uint64_t i = 0; i < count; ++i) {
    // `pos` never passes `bytes.size()`, so this subtraction cannot wrap.
    if (bytes.size() - pos < kZipDirectoryRecordSize) return false;
    const char* record = bytes.data() + pos;
    if (std::memcmp(record, "PK\1\2", 4) != 0) return false;
    ZipDirectoryEntry entry;
    entry.flags = Get16(record + 8);
    entry.method = Get16(record + 10);
    entry.crc = Get32(record + 16);
    const uint32_t compressed = Get32(record + 20);
    const uint32_t size = Get32(record + 24);
    const size_t nameLength = Get16(record + 28);
    entry.extraLength = Get16(record + 30);
    const size_t commentLength = Get16(record + 32);
    const uint16_t disk = Get16(record + 34);
    const uint32_t offset = Get32(record + 42);
    // The sum of three 16-bit lengths and 46 fits in size_t without overflow.
    const size_t recordLength = kZipDirectoryRecordSize + nameLength + entry.extraLength + commentLength;
    if (bytes.size() - pos < recordLength) return false;
    entry.name.assign(record + kZipDirectoryRecordSize, nameLength);
    // The 32-bit values go in first; TakeZip64Values overwrites only those marked all ones.
    entry.compressedSize = compressed;
    entry.size = size;
    entry.localOffset = offset;

    const char* extra = record + kZipDirectoryRecordSize + nameLength;
    size_t at = 0;
    // The loop runs while a 4-byte field header fits; a remainder of 1 to 3 bytes is ignored under
    // both rules.
    while (entry.extraLength - at >= 4) {
      const uint16_t id = Get16(extra + at);
      const size_t length = Get16(extra + at + 2);
      if (entry.extraLength - at - 4 < length) {
        if (strict) return false;
        break;
      }
      // Lenient rules stop at the first ZIP64 field whether or not it was long enough; any values
      // taken before it ran short are kept. Strict rules continue to later fields after a full
      // ZIP64 field.
      if (id == kZip64ExtraId) {
        if (!TakeZip64Values(extra + at + 4, length, size, compressed, offset, &entry) && strict) return false;
        if (!strict) break;
      }
      at += 4 + length;
    }
    // A disk of 0xFFFF passes as the ZIP64 mark, although no ZIP64 disk value is read here.
    if (strict && disk != 0 && disk != kInZip64Field16) return false;
    entries->push_back(std::move(entry));
    pos += recordLength;
  }
  return true;
}
