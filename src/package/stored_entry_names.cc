/*
 * Reads entry names straight from a zip archive's central directory and returns them only when
 * that directory matches libzip's view entry by entry. It reads the file's tail and tries
 * end-record candidates from the back, each first through a Zip64 record and then as a classic end
 * record. The first directory that ReadDirectoryAt accepts supplies the names. Running out of
 * memory anywhere turns into a false result.
 */
#include "package/stored_entry_names.h"

#include <cstdint>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "package/zip_central_directory.h"

namespace {

// A 32-bit size field holding this value means the real size is in the Zip64 extra field, so that
// record's size cannot be compared with libzip's.
constexpr uint32_t kSizeInZip64Field = 0xFFFFFFFFu;

// Loops because zip_source_read may return fewer bytes than asked; a zero or negative count fails
// the read. Offsets above INT64_MAX cannot be passed to the seek, and sizes above SIZE_MAX cannot
// be held in a string.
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

// Reads the directory at `where` and accepts it only when every record agrees
// with the entry libzip holds under the same index, so both describe one
// and the same directory.
bool ReadDirectoryAt(zip_t* archive, zip_source_t* source, uint64_t fileSize, const ZipDirectoryPlace& where,
                     std::vector<std::string>* names) {
  zip_int64_t entryCount = zip_get_num_entries(archive, ZIP_FL_UNCHANGED);
  // The count must equal libzip's unchanged entry count, so index i below names the same entry on
  // both sides.
  if (entryCount < 0 || where.count != static_cast<uint64_t>(entryCount)) return false;
  // The order of the checks avoids overflow: the offset is tested first, then the size against the
  // bytes that remain after it.
  if (where.offset > fileSize || where.size > fileSize - where.offset) return false;
  // Refuses, before anything is read, a count too large for the directory's size to hold at
  // kZipDirectoryRecordSize bytes per record.
  if (where.count > where.size / kZipDirectoryRecordSize) return false;
  std::string directory;
  if (!ReadAt(source, where.offset, where.size, &directory)) return false;
  std::vector<ZipDirectoryEntry> records;
  if (!ParseZipDirectoryRecords(directory, where.count, ZipRecordRules::kLenient, &records)) return false;

  std::vector<std::string> found;
  found.reserve(records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    const ZipDirectoryEntry& record = records[i];
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, i, ZIP_FL_ENC_RAW | ZIP_FL_UNCHANGED, &stat) != 0) return false;
    // A field libzip does not mark valid is not compared, so only known values can reject the
    // directory.
    if ((stat.valid & ZIP_STAT_CRC) && stat.crc != record.crc) return false;
    if (record.compressedSize != kSizeInZip64Field && (stat.valid & ZIP_STAT_COMP_SIZE) &&
        stat.comp_size != record.compressedSize)
      return false;
    if (record.size != kSizeInZip64Field && (stat.valid & ZIP_STAT_SIZE) && stat.size != record.size) return false;
    found.push_back(record.name);
  }
  // The names are swapped in only on success, so every failing path leaves *names as it was.
  names->swap(found);
  return true;
}

bool FindStoredEntryNames(zip_t* archive, zip_source_t* source, std::vector<std::string>* names) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_source_stat(source, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) return false;
  uint64_t fileSize = stat.size;
  if (fileSize < kZipEndRecordSize) return false;
  // Only the last kZipEndSearchSize bytes are searched, or the whole file when it is smaller;
  // tailOffset turns positions in tail back into file offsets.
  uint64_t tailSize = fileSize < kZipEndSearchSize ? fileSize : kZipEndSearchSize;
  const uint64_t tailOffset = fileSize - tailSize;
  std::string tail;
  if (!ReadAt(source, tailOffset, tailSize, &tail)) return false;
  // Lets the Zip64 lookup fetch bytes that lie before the tail.
  const ZipReadAt read = [&](uint64_t offset, uint64_t size, std::string* out) {
    return ReadAt(source, offset, size, out);
  };

  // The end record is searched from the back; a comment may hold something
  // that looks like one, so each candidate must lead to libzip's directory.
  for (size_t pos = FindZipEndRecordBefore(tail, tail.size()); pos != std::string::npos;
       pos = FindZipEndRecordBefore(tail, pos)) {
    ZipDirectoryPlace wide;
    // For each candidate, the Zip64 directory is tried first; the classic record's place is tried
    // only if that lookup fails or its directory is rejected.
    if (FindZip64EndRecord(tail, pos, tailOffset, fileSize, read, &wide) == Zip64Lookup::kFound &&
        ReadDirectoryAt(archive, source, fileSize, wide, names)) {
      return true;
    }
    ZipDirectoryPlace classic;
    if (DecodeZipEndRecord(tail, pos, tailOffset, &classic) &&
        ReadDirectoryAt(archive, source, fileSize, classic, names)) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool ReadStoredEntryNames(zip_t* archive, zip_source_t* source, std::vector<std::string>* names) {
  // A bad_alloc, for instance from resizing a string to a size read from the file, becomes false
  // instead of escaping.
  try {
    return FindStoredEntryNames(archive, source, names);
  } catch (const std::bad_alloc&) {
    return false;
  }
}
