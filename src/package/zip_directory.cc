#include "package/zip_directory.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr size_t kEndRecordSize = 22;
constexpr size_t kZip64LocatorSize = 20;
constexpr size_t kZip64EndRecordSize = 56;
constexpr size_t kDirectoryRecordSize = 46;
constexpr size_t kLocalHeaderSize = 30;
// The end record may be followed by a comment of up to 65535 bytes.
constexpr uint64_t kEndSearchSize = kEndRecordSize + 0xFFFF;
constexpr uint32_t kInZip64Field32 = 0xFFFFFFFFu;
constexpr uint16_t kInZip64Field16 = 0xFFFFu;
constexpr uint16_t kZip64ExtraId = 0x0001;

uint16_t Get16(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t Get32(const char* p) { return Get16(p) | static_cast<uint32_t>(Get16(p + 2)) << 16; }

uint64_t Get64(const char* p) { return Get32(p) | static_cast<uint64_t>(Get32(p + 4)) << 32; }

// The bytes [offset, offset + size) of the file, taken from `have` (which
// starts at haveOffset) where it holds them and read for the rest, in one
// read at most: whatever lies before the tail.
bool ReadSpan(PositionedFile* file, uint64_t offset, uint64_t size, uint64_t haveOffset, const std::string& have,
              std::string* out) {
  if (size > SIZE_MAX) return false;
  out->assign(static_cast<size_t>(size), '\0');
  const uint64_t end = offset + size;
  const uint64_t haveEnd = haveOffset + have.size();
  uint64_t readEnd = end;
  if (offset < haveEnd && end > haveOffset) {
    const uint64_t from = std::max(offset, haveOffset);
    const uint64_t to = std::min(end, haveEnd);
    std::memcpy(&(*out)[static_cast<size_t>(from - offset)], have.data() + (from - haveOffset),
                static_cast<size_t>(to - from));
    if (from == offset)
      return to == end ||
             ReadFileAt(file, to, &(*out)[static_cast<size_t>(to - offset)], static_cast<size_t>(end - to));
    readEnd = from;
    if (to != end) return false;  // a span around the tail is no directory of ours
  }
  return ReadFileAt(file, offset, &(*out)[0], static_cast<size_t>(readEnd - offset));
}

struct Location {
  uint64_t count = 0;
  uint64_t size = 0;
  uint64_t offset = 0;
};

// Parses `count` directory records; false on a record cut short or an
// extra field that runs past its record, which libzip refuses as well.
bool ParseEntries(const std::string& bytes, uint64_t count, std::vector<ZipDirectoryEntry>* entries) {
  if (count > bytes.size() / kDirectoryRecordSize) return false;
  entries->clear();
  entries->reserve(static_cast<size_t>(count));
  size_t pos = 0;
  for (uint64_t i = 0; i < count; ++i) {
    if (bytes.size() - pos < kDirectoryRecordSize) return false;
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
    const size_t recordLength = kDirectoryRecordSize + nameLength + entry.extraLength + commentLength;
    if (bytes.size() - pos < recordLength) return false;
    entry.name.assign(record + kDirectoryRecordSize, nameLength);
    entry.compressedSize = compressed;
    entry.size = size;
    entry.localOffset = offset;

    const char* extra = record + kDirectoryRecordSize + nameLength;
    size_t at = 0;
    while (entry.extraLength - at >= 4) {
      const uint16_t id = Get16(extra + at);
      const size_t length = Get16(extra + at + 2);
      if (entry.extraLength - at - 4 < length) return false;
      if (id == kZip64ExtraId) {
        // Only the fields whose short form is full are there, in this order.
        const char* field = extra + at + 4;
        size_t left = length;
        auto take = [&](uint64_t* value) {
          if (left < 8) return false;
          *value = Get64(field);
          field += 8;
          left -= 8;
          return true;
        };
        if (size == kInZip64Field32 && !take(&entry.size)) return false;
        if (compressed == kInZip64Field32 && !take(&entry.compressedSize)) return false;
        if (offset == kInZip64Field32 && !take(&entry.localOffset)) return false;
      }
      at += 4 + length;
    }
    if (disk != 0 && disk != kInZip64Field16) return false;
    entries->push_back(std::move(entry));
    pos += recordLength;
  }
  return true;
}

// The directory an end record at `end` (a position in `tail`) describes.
bool ReadDirectoryFrom(PositionedFile* file, uint64_t fileSize, uint64_t tailOffset, const std::string& tail,
                       size_t end, ZipDirectory* directory) {
  const char* record = tail.data() + end;
  const uint64_t endPosition = tailOffset + end;
  if (tail.size() - end - kEndRecordSize < Get16(record + 20)) return false;  // comment cut short
  const uint16_t disk = Get16(record + 4);
  const uint16_t directoryDisk = Get16(record + 6);
  Location where;
  where.count = Get16(record + 10);
  const uint64_t countHere = Get16(record + 8);
  where.size = Get32(record + 12);
  where.offset = Get32(record + 16);
  uint64_t needed = kEndRecordSize;
  bool wide = false;
  if (end >= kZip64LocatorSize && std::memcmp(record - kZip64LocatorSize, "PK\6\7", 4) == 0) {
    const uint64_t recordOffset = Get64(record - kZip64LocatorSize + 8);
    std::string wideRecord;
    if (fileSize >= kZip64EndRecordSize && recordOffset <= fileSize - kZip64EndRecordSize &&
        ReadSpan(file, recordOffset, kZip64EndRecordSize, tailOffset, tail, &wideRecord) &&
        std::memcmp(wideRecord.data(), "PK\6\6", 4) == 0) {
      if (Get32(wideRecord.data() + 16) != 0 || Get32(wideRecord.data() + 20) != 0) return false;
      if (Get64(wideRecord.data() + 24) != Get64(wideRecord.data() + 32)) return false;
      where.count = Get64(wideRecord.data() + 32);
      where.size = Get64(wideRecord.data() + 40);
      where.offset = Get64(wideRecord.data() + 48);
      needed += kZip64LocatorSize + kZip64EndRecordSize;
      wide = true;
    }
  }
  if (!wide && ((disk != 0 && disk != kInZip64Field16) || (directoryDisk != 0 && directoryDisk != kInZip64Field16) ||
                countHere != where.count)) {
    return false;
  }
  if (where.offset > endPosition || where.size > endPosition - where.offset) return false;
  std::string bytes;
  if (!ReadSpan(file, where.offset, where.size, tailOffset, tail, &bytes)) return false;
  if (!ParseEntries(bytes, where.count, &directory->entries)) return false;
  directory->directoryOffset = where.offset;
  directory->neededBytes = needed + where.size;
  return true;
}

bool FindDirectory(PositionedFile* file, const PositionedFileStamp& stamp, ZipDirectory* directory) {
  const uint64_t fileSize = stamp.size;
  if (fileSize < kEndRecordSize) return false;
  uint64_t tailSize = std::min(fileSize, kZipTailReadSize);
  std::string tail(static_cast<size_t>(tailSize), '\0');
  if (!ReadFileAt(file, fileSize - tailSize, &tail[0], tail.size())) return false;
  uint64_t tailOffset = fileSize - tailSize;
  directory->stamp = stamp;
  for (int round = 0; round < 2; ++round) {
    // Searched from the back: a document carries no archive comment as a
    // rule, so the record is found in the last 22 bytes.
    for (size_t pos = tail.size() - kEndRecordSize + 1; pos-- > 0;) {
      if (std::memcmp(tail.data() + pos, "PK\5\6", 4) != 0) continue;
      if (ReadDirectoryFrom(file, fileSize, tailOffset, tail, pos, directory)) {
        directory->tail.swap(tail);
        directory->tailOffset = tailOffset;
        return true;
      }
    }
    // A long comment: the record may lie further back.
    if (tailSize >= std::min(fileSize, kEndSearchSize)) break;
    const uint64_t wider = std::min(fileSize, kEndSearchSize);
    std::string front(static_cast<size_t>(wider - tailSize), '\0');
    if (!ReadFileAt(file, fileSize - wider, &front[0], front.size())) return false;
    tail.insert(0, front);
    tailSize = wider;
    tailOffset = fileSize - wider;
  }
  return false;
}

}  // namespace

bool ReadZipDirectory(PositionedFile* file, const PositionedFileStamp& stamp, ZipDirectory* directory) {
  try {
    return FindDirectory(file, stamp, directory);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

uint64_t PlannedEntryEnd(const ZipDirectoryEntry& entry) {
  return entry.localOffset + kLocalHeaderSize + entry.name.size() + entry.extraLength + entry.compressedSize;
}
