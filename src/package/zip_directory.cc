#include "package/zip_directory.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr uint16_t kInZip64Field16 = 0xFFFFu;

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

// The directory an end record at `end` (a position in `tail`) describes.
bool ReadDirectoryFrom(PositionedFile* file, uint64_t fileSize, uint64_t tailOffset, const std::string& tail,
                       size_t end, ZipDirectory* directory) {
  ZipDirectoryPlace where;
  if (!DecodeZipEndRecord(tail, end, tailOffset, &where) || ZipEndCommentCutShort(tail, end)) return false;
  const uint64_t endPosition = where.recordOffset;
  uint64_t needed = kZipEndRecordSize;
  const ZipReadAt read = [&](uint64_t offset, uint64_t size, std::string* out) {
    return ReadSpan(file, offset, size, tailOffset, tail, out);
  };
  ZipDirectoryPlace wide;
  if (FindZip64EndRecord(tail, end, tailOffset, fileSize, read, &wide) == Zip64Lookup::kFound) {
    if (wide.disk != 0 || wide.directoryDisk != 0 || wide.countHere != wide.count) return false;
    where = wide;
    needed += kZip64LocatorSize + kZip64EndRecordSize;
  } else if ((where.disk != 0 && where.disk != kInZip64Field16) ||
             (where.directoryDisk != 0 && where.directoryDisk != kInZip64Field16) || where.countHere != where.count) {
    return false;
  }
  if (where.offset > endPosition || where.size > endPosition - where.offset) return false;
  std::string bytes;
  if (!ReadSpan(file, where.offset, where.size, tailOffset, tail, &bytes)) return false;
  if (!ParseZipDirectoryRecords(bytes, where.count, ZipRecordRules::kStrict, &directory->entries)) return false;
  directory->directoryOffset = where.offset;
  directory->neededBytes = needed + where.size;
  return true;
}

bool FindDirectory(PositionedFile* file, const PositionedFileStamp& stamp, ZipDirectory* directory) {
  const uint64_t fileSize = stamp.size;
  if (fileSize < kZipEndRecordSize) return false;
  uint64_t tailSize = std::min(fileSize, kZipTailReadSize);
  std::string tail(static_cast<size_t>(tailSize), '\0');
  if (!ReadFileAt(file, fileSize - tailSize, &tail[0], tail.size())) return false;
  uint64_t tailOffset = fileSize - tailSize;
  directory->stamp = stamp;
  for (int round = 0; round < 2; ++round) {
    // Searched from the back: a document carries no archive comment as a
    // rule, so the record is found in the last 22 bytes.
    for (size_t pos = FindZipEndRecordBefore(tail, tail.size()); pos != std::string::npos;
         pos = FindZipEndRecordBefore(tail, pos)) {
      if (ReadDirectoryFrom(file, fileSize, tailOffset, tail, pos, directory)) {
        directory->tail.swap(tail);
        directory->tailOffset = tailOffset;
        return true;
      }
    }
    // A long comment: the record may lie further back.
    if (tailSize >= std::min(fileSize, kZipEndSearchSize)) break;
    const uint64_t wider = std::min(fileSize, kZipEndSearchSize);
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
  return entry.localOffset + kZipLocalHeaderSize + entry.name.size() + entry.extraLength + entry.compressedSize;
}
