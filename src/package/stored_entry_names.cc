#include "package/stored_entry_names.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr size_t kEndRecordSize = 22;
constexpr size_t kZip64LocatorSize = 20;
constexpr size_t kZip64EndRecordSize = 56;
constexpr size_t kDirectoryRecordSize = 46;
// The end record may be followed by a comment of up to 65535 bytes.
constexpr uint64_t kEndSearchSize = kEndRecordSize + 0xFFFF;
constexpr uint32_t kSizeInZip64Field = 0xFFFFFFFFu;

uint16_t Get16(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t Get32(const char* p) { return Get16(p) | static_cast<uint32_t>(Get16(p + 2)) << 16; }

uint64_t Get64(const char* p) { return Get32(p) | static_cast<uint64_t>(Get32(p + 4)) << 32; }

bool ReadAt(zip_source_t* source, uint64_t offset, uint64_t size, std::string* out) {
  if (offset > static_cast<uint64_t>(INT64_MAX) || size > SIZE_MAX) return false;
  if (zip_source_seek(source, static_cast<zip_int64_t>(offset), SEEK_SET) < 0) return false;
  out->resize(static_cast<size_t>(size));
  size_t got = 0;
  while (got < out->size()) {
    zip_int64_t n = zip_source_read(source, &(*out)[got], out->size() - got);
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

struct DirectoryLocation {
  uint64_t offset = 0;
  uint64_t size = 0;
  uint64_t count = 0;
};

// Reads the directory at `where` and accepts it only when every record agrees
// with the entry libzip holds under the same index, so both describe one
// and the same directory.
bool ReadDirectoryAt(zip_t* archive, zip_source_t* source, uint64_t fileSize, const DirectoryLocation& where,
                     std::vector<std::string>* names) {
  zip_int64_t entryCount = zip_get_num_entries(archive, ZIP_FL_UNCHANGED);
  if (entryCount < 0 || where.count != static_cast<uint64_t>(entryCount)) return false;
  if (where.offset > fileSize || where.size > fileSize - where.offset) return false;
  if (where.count > where.size / kDirectoryRecordSize) return false;
  std::string directory;
  if (!ReadAt(source, where.offset, where.size, &directory)) return false;

  std::vector<std::string> found;
  found.reserve(static_cast<size_t>(where.count));
  size_t pos = 0;
  for (uint64_t i = 0; i < where.count; ++i) {
    if (directory.size() - pos < kDirectoryRecordSize) return false;
    const char* record = directory.data() + pos;
    if (std::memcmp(record, "PK\1\2", 4) != 0) return false;
    uint32_t crc = Get32(record + 16);
    uint32_t compressedSize = Get32(record + 20);
    uint32_t size = Get32(record + 24);
    size_t nameLength = Get16(record + 28);
    size_t recordLength = kDirectoryRecordSize + nameLength + Get16(record + 30) + Get16(record + 32);
    if (directory.size() - pos < recordLength) return false;

    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, i, ZIP_FL_ENC_RAW | ZIP_FL_UNCHANGED, &stat) != 0) return false;
    if ((stat.valid & ZIP_STAT_CRC) && stat.crc != crc) return false;
    if (compressedSize != kSizeInZip64Field && (stat.valid & ZIP_STAT_COMP_SIZE) && stat.comp_size != compressedSize)
      return false;
    if (size != kSizeInZip64Field && (stat.valid & ZIP_STAT_SIZE) && stat.size != size) return false;

    found.emplace_back(record + kDirectoryRecordSize, nameLength);
    pos += recordLength;
  }
  names->swap(found);
  return true;
}

bool FindStoredEntryNames(zip_t* archive, zip_source_t* source, std::vector<std::string>* names) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_source_stat(source, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) return false;
  uint64_t fileSize = stat.size;
  if (fileSize < kEndRecordSize) return false;
  uint64_t tailSize = fileSize < kEndSearchSize ? fileSize : kEndSearchSize;
  std::string tail;
  if (!ReadAt(source, fileSize - tailSize, tailSize, &tail)) return false;

  // The end record is searched from the back; a comment may hold something
  // that looks like one, so each candidate must lead to libzip's directory.
  for (size_t pos = tail.size() - kEndRecordSize + 1; pos-- > 0;) {
    const char* end = tail.data() + pos;
    if (std::memcmp(end, "PK\5\6", 4) != 0) continue;
    if (pos >= kZip64LocatorSize && std::memcmp(end - kZip64LocatorSize, "PK\6\7", 4) == 0) {
      uint64_t recordOffset = Get64(end - kZip64LocatorSize + 8);
      std::string record;
      if (fileSize >= kZip64EndRecordSize && recordOffset <= fileSize - kZip64EndRecordSize &&
          ReadAt(source, recordOffset, kZip64EndRecordSize, &record) && std::memcmp(record.data(), "PK\6\6", 4) == 0) {
        DirectoryLocation wide;
        wide.count = Get64(record.data() + 32);
        wide.size = Get64(record.data() + 40);
        wide.offset = Get64(record.data() + 48);
        if (ReadDirectoryAt(archive, source, fileSize, wide, names)) return true;
      }
    }
    DirectoryLocation classic;
    classic.count = Get16(end + 10);
    classic.size = Get32(end + 12);
    classic.offset = Get32(end + 16);
    if (ReadDirectoryAt(archive, source, fileSize, classic, names)) return true;
  }
  return false;
}

}  // namespace

bool ReadStoredEntryNames(zip_t* archive, zip_source_t* source, std::vector<std::string>* names) {
  try {
    return FindStoredEntryNames(archive, source, names);
  } catch (const std::bad_alloc&) {
    return false;
  }
}
