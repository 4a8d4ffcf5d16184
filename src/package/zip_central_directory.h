// The records at the back of a ZIP package and the central directory they
// lead to, decoded in one place for every reader of a package: the field
// reads, the check of libzip's names and the command-line tool's diagnosis.
// Nothing here opens a file; the bytes come from the caller, at the offsets
// the records name, through a read callback, so that each reader keeps its
// own way of reading (positioned reads of a kept tail, libzip's source, a
// stdio file) and its own rules for what it accepts.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

/// One entry as the central directory describes it.
struct ZipDirectoryEntry {
  std::string name;  ///< as stored (never an Info-ZIP Unicode name)
  uint16_t flags = 0;
  uint16_t method = 0;
  uint32_t crc = 0;
  uint64_t compressedSize = 0;
  uint64_t size = 0;
  uint64_t localOffset = 0;
  uint16_t extraLength = 0;  ///< the directory's; the local header's is usually the same
};

/// Reads `size` bytes at `offset` of the file into `out`; false when the
/// file has fewer or the read fails.
using ZipReadAt = std::function<bool(uint64_t offset, uint64_t size, std::string* out)>;

constexpr size_t kZipEndRecordSize = 22;
constexpr size_t kZip64LocatorSize = 20;
constexpr size_t kZip64EndRecordSize = 56;
constexpr size_t kZipDirectoryRecordSize = 46;
constexpr size_t kZipLocalHeaderSize = 30;
/// The end record may be followed by a comment of up to 65535 bytes.
constexpr uint64_t kZipEndSearchSize = kZipEndRecordSize + 0xFFFF;

/// Where an end record says the central directory lies, and what else it
/// says of the archive.
struct ZipDirectoryPlace {
  uint64_t count = 0;      ///< entries in the whole directory
  uint64_t countHere = 0;  ///< entries on this disk
  uint64_t size = 0;       ///< bytes of the directory
  uint64_t offset = 0;     ///< where it starts in the file
  uint32_t disk = 0;       ///< the disk of the end record
  uint32_t directoryDisk = 0;
  uint64_t recordOffset = 0;  ///< where the (ZIP64) end record itself starts
};

/// The classic end record at `at` in `tail` (which holds the file's bytes
/// from `tailOffset` on). False when fewer than its 22 bytes are there or
/// it has not its signature.
bool DecodeZipEndRecord(std::string_view tail, size_t at, uint64_t tailOffset, ZipDirectoryPlace* place);

/// True when the comment the end record at `at` announces runs past the end
/// of `tail`, which ends where the file does: a file cut short, or a
/// signature inside another record's comment.
bool ZipEndCommentCutShort(std::string_view tail, size_t at);

/// True when some field of the classic end record is all ones, the mark that
/// its value lives in the ZIP64 end record.
bool ZipEndRecordDefersToZip64(std::string_view tail, size_t at);

/// What the ZIP64 locator in front of a classic end record led to.
enum class Zip64Lookup {
  kNoLocator,  ///< no locator just before the end record
  kMisplaced,  ///< a locator, but no ZIP64 end record where it says
  kFound,      ///< the ZIP64 end record, decoded
};

/// Follows the ZIP64 locator just before the end record at `at` in `tail`
/// to the ZIP64 end record, read through `read`; `fileSize` bounds where it
/// may lie. On kFound `place` holds what that record says.
Zip64Lookup FindZip64EndRecord(std::string_view tail, size_t at, uint64_t tailOffset, uint64_t fileSize,
                               const ZipReadAt& read, ZipDirectoryPlace* place);

/// The position of the last end-record signature in `tail` that starts
/// before `before` and leaves room for a whole record; npos when there is
/// none. Searched from the back: a document carries no archive comment as a
/// rule, so the record is found in the last 22 bytes.
size_t FindZipEndRecordBefore(std::string_view tail, size_t before);

/// How strictly the directory records are taken.
enum class ZipRecordRules {
  /// Every extra field must lie inside its record, a ZIP64 field must hold
  /// every value the record defers to it, and entries start on disk 0: what
  /// libzip refuses is refused.
  kStrict,
  /// Extra fields are followed as far as they go; what they cannot give
  /// keeps the record's own value.
  kLenient,
};

/// Decodes `count` directory records from `bytes`. False on a record cut
/// short, a wrong signature, or (kStrict) what those rules refuse.
bool ParseZipDirectoryRecords(std::string_view bytes, uint64_t count, ZipRecordRules rules,
                              std::vector<ZipDirectoryEntry>* entries);
