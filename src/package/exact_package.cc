#include "package/exact_package.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "package/spare_buffers.h"

namespace {

constexpr uint64_t kLocalHeaderSize = 30;
// Two extents closer than this are read as one: the bytes in between (a data
// descriptor, a longer local extra field) cost less than a round trip.
constexpr uint64_t kJoinGap = 512;
// The most one read takes ahead of what is asked, so that a large part is
// read in steps and never held whole.
constexpr uint64_t kReadAheadLimit = 1024 * 1024;
constexpr uint16_t kEncryptedFlag = 1;
constexpr uint16_t kStored = 0;
constexpr uint16_t kDeflated = 8;

// A view of the bytes at `offset`, as many of `size` as one buffer holds:
// the kept tail, the window of the last read, or a new read into the window
// that takes the rest of the planned extent (or up to `aheadEnd`) with it.
bool ViewBytes(ExactPackage* package, uint64_t offset, size_t size, uint64_t aheadEnd, const char** data, size_t* got) {
  const ZipDirectory& directory = *package->directory;
  auto held = [&](uint64_t haveOffset, const char* have, size_t haveSize) {
    if (offset < haveOffset || offset - haveOffset >= haveSize) return false;
    const size_t at = static_cast<size_t>(offset - haveOffset);
    *data = have + at;
    *got = std::min(size, haveSize - at);
    return true;
  };
  if (size == 0) return false;
  if (held(directory.tailOffset, directory.tail.data(), directory.tail.size())) return true;
  if (held(package->windowOffset, package->window.data(), package->windowSize)) return true;
  uint64_t end = std::max<uint64_t>(offset + size, aheadEnd);
  for (const auto& run : package->runs) {
    if (run.first <= offset && offset < run.second) end = std::max(end, run.second);
  }
  end = std::min(end, offset + kReadAheadLimit);
  end = std::min(end, directory.stamp.size);
  // What the tail holds is never read again.
  if (offset < directory.tailOffset) end = std::min(end, directory.tailOffset);
  if (end <= offset) return false;
  const size_t need = static_cast<size_t>(end - offset);
  try {
    if (package->window.empty()) package->window = TakeSpareBuffer(need);
    if (package->window.size() < need) package->window.resize(need);
  } catch (const std::bad_alloc&) {
    return false;
  }
  package->windowSize = 0;
  if (!ReadFileAt(package->file, offset, package->window.data(), need)) return false;
  package->windowOffset = offset;
  package->windowSize = need;
  return held(package->windowOffset, package->window.data(), package->windowSize);
}

// Bytes of the file copied out, from wherever ViewBytes finds them.
bool ReadBytes(ExactPackage* package, uint64_t offset, size_t size, uint64_t aheadEnd, char* out) {
  while (size > 0) {
    const char* data = nullptr;
    size_t got = 0;
    if (!ViewBytes(package, offset, size, aheadEnd, &data, &got)) return false;
    std::memcpy(out, data, got);
    offset += got;
    size -= got;
    out += got;
  }
  return true;
}

}  // namespace

ExactPackage::~ExactPackage() {
  ClosePositionedFile(file);
  ReturnSpareBuffer(std::move(window));
}

bool OpenExactPackage(const std::string& path, const std::shared_ptr<const ZipDirectory>& known,
                      ExactPackage* package) {
  PositionedFileStamp stamp;
  package->file = OpenFileForPositionedReading(path, &stamp);
  if (!package->file) return false;
  // A directory read from another version of the file describes bytes that
  // are gone: a save in between makes the open read the new one.
  if (known && known->stamp == stamp) {
    package->directory = known;
    return true;
  }
  try {
    auto directory = std::make_shared<ZipDirectory>();
    if (!ReadZipDirectory(package->file, stamp, directory.get())) return false;
    package->directory = std::move(directory);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void PlanExactReads(ExactPackage* package, const std::vector<uint64_t>& indices) {
  const std::vector<ZipDirectoryEntry>& entries = package->directory->entries;
  std::vector<std::pair<uint64_t, uint64_t>> extents;
  extents.reserve(indices.size() + package->runs.size());
  for (uint64_t index : indices) {
    if (index >= entries.size()) continue;
    const ZipDirectoryEntry& entry = entries[static_cast<size_t>(index)];
    extents.emplace_back(entry.localOffset, PlannedEntryEnd(entry));
  }
  extents.insert(extents.end(), package->runs.begin(), package->runs.end());
  std::sort(extents.begin(), extents.end());
  package->runs.clear();
  for (const auto& extent : extents) {
    if (!package->runs.empty() && extent.first <= package->runs.back().second + kJoinGap) {
      package->runs.back().second = std::max(package->runs.back().second, extent.second);
    } else {
      package->runs.push_back(extent);
    }
  }
}

ExactEntryStream::~ExactEntryStream() {
  if (inflating_) inflateEnd(&stream_);
}

bool ExactEntryStream::Open(ExactPackage* package, uint64_t index) {
  if (!package || !package->directory || index >= package->directory->entries.size()) return false;
  package_ = package;
  entry_ = &package->directory->entries[static_cast<size_t>(index)];
  if ((entry_->flags & kEncryptedFlag) || (entry_->method != kStored && entry_->method != kDeflated)) return false;
  char header[kLocalHeaderSize];
  if (!ReadBytes(package, entry_->localOffset, sizeof header, PlannedEntryEnd(*entry_), header) ||
      std::memcmp(header, "PK\3\4", 4) != 0) {
    return false;
  }
  const auto* b = reinterpret_cast<const unsigned char*>(header);
  const uint64_t nameLength = b[26] | (b[27] << 8);
  const uint64_t extraLength = b[28] | (b[29] << 8);
  dataAt_ = entry_->localOffset + kLocalHeaderSize + nameLength + extraLength;
  const uint64_t limit = package->directory->stamp.size;
  if (dataAt_ > limit) return false;
  // A compressed size past the end of the file is read as far as the file
  // goes: the deflate stream itself says where it ends.
  dataEnd_ = dataAt_ + std::min(entry_->compressedSize, limit - dataAt_);
  crc_ = crc32(0L, Z_NULL, 0);
  if (entry_->method == kDeflated) {
    if (inflateInit2(&stream_, -MAX_WBITS) != Z_OK) return false;
    inflating_ = true;
  } else if (entry_->compressedSize != entry_->size) {
    return false;
  }
  return true;
}

// The next compressed bytes, inflated straight from where they were read.
bool ExactEntryStream::Fill() {
  const uint64_t left = dataEnd_ - dataAt_;
  const char* data = nullptr;
  size_t got = 0;
  const size_t want = static_cast<size_t>(std::min<uint64_t>(left, kReadAheadLimit));
  if (want == 0 || !ViewBytes(package_, dataAt_, want, dataEnd_, &data, &got)) return false;
  dataAt_ += got;
  stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
  stream_.avail_in = static_cast<uInt>(got);
  return true;
}

int64_t ExactEntryStream::Read(char* data, size_t size) {
  if (failed_ || !entry_) return -1;
  size_t got = 0;
  if (!inflating_) {
    got = static_cast<size_t>(std::min<uint64_t>(size, entry_->size - produced_));
    if (got > 0 && !ReadBytes(package_, dataAt_, got, dataEnd_, data)) got = 0, failed_ = true;
    dataAt_ += got;
    ended_ = produced_ + got == entry_->size;
  } else {
    while (got < size && !ended_) {
      if (stream_.avail_in == 0 && !Fill()) {
        failed_ = true;  // the data ends before the deflate stream does
        break;
      }
      stream_.next_out = reinterpret_cast<Bytef*>(data + got);
      const size_t room = std::min<size_t>(size - got, 1u << 30);
      stream_.avail_out = static_cast<uInt>(room);
      const uInt inputBefore = stream_.avail_in;
      const int status = inflate(&stream_, Z_NO_FLUSH);
      got += room - stream_.avail_out;
      if (status == Z_BUF_ERROR && stream_.avail_out == room && stream_.avail_in == inputBefore) {
        failed_ = true;  // no way forward
        break;
      }
      if (status == Z_STREAM_END) {
        ended_ = true;
      } else if (status != Z_OK && status != Z_BUF_ERROR) {
        failed_ = true;
        break;
      }
    }
  }
  if (failed_) return -1;
  crc_ = crc32(crc_, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(got));
  produced_ += got;
  // More than the directory says is as wrong as less.
  if (produced_ > entry_->size) return failed_ = true, -1;
  if (got == 0 && ended_) {
    if (produced_ != entry_->size || crc_ != entry_->crc) return failed_ = true, -1;
    return 0;
  }
  return static_cast<int64_t>(got);
}
