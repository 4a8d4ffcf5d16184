// The central directory of a package, read by ourselves with positioned
// reads: the end record and the directory, nothing else. It is kept with
// the cached record, so that a later open for the word parts reads only
// the parts' own bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "package/zip_central_directory.h"
#include "platform/platform.h"

/// The directory of one version of a package file.
struct ZipDirectory {
  PositionedFileStamp stamp;  ///< the file version it was read from
  std::vector<ZipDirectoryEntry> entries;
  uint64_t directoryOffset = 0;  ///< where the entries' data must end
  /// The bytes of the first read at the end of the file, which often holds
  /// the last parts too: kept so that no open reads them again.
  uint64_t tailOffset = 0;
  std::string tail;
  /// Bytes of the end records and the directory: what any reader must read.
  uint64_t neededBytes = 0;
};

/// How much the first read takes from the end of the file: the end record
/// and, for most documents, the whole directory in one read.
constexpr uint64_t kZipTailReadSize = 4096;

/// Reads the directory of the open file whose stamp is given. False when
/// the file is no ZIP archive this reader accepts (several disks, a
/// directory outside the file, records cut short).
bool ReadZipDirectory(PositionedFile* file, const PositionedFileStamp& stamp, ZipDirectory* directory);

/// Where entry's data would end if its local header carries the directory's
/// extra length: the extent a read of the whole entry plans for.
uint64_t PlannedEntryEnd(const ZipDirectoryEntry& entry);
