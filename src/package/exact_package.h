// A package opened for field reads: positioned reads of exactly the ranges
// the fields need, through the platform seam, and our own inflating of
// them. The directory comes from an earlier open of the same file version
// when there was one, so such an open reads only the parts' own bytes.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "package/zip_directory.h"
#include "platform/platform.h"

struct ExactPackage {
  ExactPackage() = default;
  ExactPackage(const ExactPackage&) = delete;
  ExactPackage& operator=(const ExactPackage&) = delete;
  ~ExactPackage();

  PositionedFile* file = nullptr;
  std::shared_ptr<const ZipDirectory> directory;
  /// Extents of the entries this open will read, sorted, neighbours joined:
  /// a read that starts in one takes the whole extent at once.
  std::vector<std::pair<uint64_t, uint64_t>> runs;
  /// The bytes of the last read, where the following reads of the same
  /// extent are served from.
  uint64_t windowOffset = 0;
  size_t windowSize = 0;
  std::vector<char> window;  ///< at least windowSize bytes, kept from read to read
};

/// Opens path for field reads; `known` (may be null) is used when it was read
/// from the same file version, else the directory is read afresh.
bool OpenExactPackage(const std::string& path, const std::shared_ptr<const ZipDirectory>& known, ExactPackage* package);

/// Tells the open which entries it is going to read, so that neighbouring
/// ones are read together.
void PlanExactReads(ExactPackage* package, const std::vector<uint64_t>& indices);

/// The inflated bytes of one entry, in the order zip_fread gives them.
class ExactEntryStream {
 public:
  ExactEntryStream() = default;
  ExactEntryStream(const ExactEntryStream&) = delete;
  ExactEntryStream& operator=(const ExactEntryStream&) = delete;
  ~ExactEntryStream();

  /// Starts entry `index`: stored or deflated, not encrypted, its data
  /// inside the file. False otherwise.
  bool Open(ExactPackage* package, uint64_t index);
  /// Up to `size` more bytes; 0 at the end once size and CRC are checked;
  /// -1 on damaged data, a wrong size or CRC, or a failed read.
  int64_t Read(char* data, size_t size);

 private:
  bool Fill();
  ExactPackage* package_ = nullptr;
  const ZipDirectoryEntry* entry_ = nullptr;
  uint64_t dataAt_ = 0;    // next compressed byte to read
  uint64_t dataEnd_ = 0;   // end of the entry's compressed data
  uint64_t produced_ = 0;  // inflated bytes handed out
  uLong crc_ = 0;
  bool inflating_ = false;
  bool ended_ = false;
  bool failed_ = false;
  z_stream stream_{};
};
