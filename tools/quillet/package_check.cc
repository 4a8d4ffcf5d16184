#include "quillet/package_check.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "package/package_part_names.h"
#include "package/package_relationships.h"
#include "package/zip_central_directory.h"
#include "quillet/edit_obstacles.h"
#include "text/ascii.h"

namespace fs = std::filesystem;

namespace {

// Encrypted Word documents (and the old binary formats) are OLE compound
// files, which begin with these bytes.
const unsigned char kOleSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

std::FILE* OpenForReading(const std::string& path) {
#if defined(_WIN32)
  return _wfopen(fs::u8path(path).wstring().c_str(), L"rb");
#else
  return std::fopen(path.c_str(), "rb");
#endif
}

struct File {
  std::FILE* handle = nullptr;
  ~File() {
    if (handle) std::fclose(handle);
  }
};

// Reads `size` bytes at `offset`; false when the file has fewer.
bool ReadAt(std::FILE* file, uint64_t offset, size_t size, std::string* bytes) {
  if (offset > static_cast<uint64_t>(INT32_MAX)) return false;  // beyond what fseek reaches everywhere
  if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) return false;
  bytes->assign(size, '\0');
  return size == 0 || std::fread(&(*bytes)[0], 1, size, file) == size;
}

uint64_t Little(const std::string& bytes, size_t at, size_t width) {
  uint64_t value = 0;
  for (size_t i = width; i-- > 0;) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

bool HasSignature(const std::string& bytes, size_t at, const char* signature) {
  return bytes.size() >= at + 4 && bytes.compare(at, 4, signature, 4) == 0;
}

std::string OpenProblem(int error) {
  if (error == EACCES || error == EPERM) return "cannot be opened: permission denied";
  if (error == ENOENT) return "no such file";
  return std::string("cannot be opened: ") + std::strerror(error);
}

/// Where the central directory of a package lies.
struct CentralDirectory {
  uint64_t offset = 0;
  uint64_t size = 0;
  uint64_t entries = 0;
};

// The ZIP structure as a reader meets it: the end record at the back, the
// central directory where that record says.
std::string PackageProblem(std::FILE* file, uint64_t size, CentralDirectory* directory) {
  if (size == 0) return "the file is empty";
  std::string head;
  if (!ReadAt(file, 0, static_cast<size_t>(std::min<uint64_t>(size, 8)), &head)) return "cannot be read";
  if (head.size() == 8 && std::memcmp(head.data(), kOleSignature, 8) == 0) {
    return "an encrypted document (an OLE compound file, not a ZIP package)";
  }
  const bool startsLikeZip = HasSignature(head, 0, "PK\x03\x04");
  if (size > static_cast<uint64_t>(INT32_MAX)) return "";  // too large to check here; the plug-in decides

  // Packages rarely carry a comment, so the record usually ends the file;
  // only otherwise is the longest possible comment searched.
  size_t tailSize = static_cast<size_t>(std::min<uint64_t>(size, kZipEndRecordSize));
  uint64_t tailStart = size - tailSize;
  std::string tail;
  if (!ReadAt(file, tailStart, tailSize, &tail)) return "cannot be read";
  if (!HasSignature(tail, 0, "PK\x05\x06")) {
    tailSize = static_cast<size_t>(std::min<uint64_t>(size, kZipEndSearchSize));
    tailStart = size - tailSize;
    if (!ReadAt(file, tailStart, tailSize, &tail)) return "cannot be read";
  }
  const size_t found = FindZipEndRecordBefore(tail, tail.size());
  ZipDirectoryPlace where;
  if (found == std::string::npos || !DecodeZipEndRecord(tail, found, tailStart, &where)) {
    return startsLikeZip ? "a damaged package: no end-of-central-directory record (the file may be cut short)"
                         : "not a ZIP package";
  }
  const uint64_t endRecord = where.recordOffset;
  uint64_t directoryEnd = endRecord;
  if (ZipEndRecordDefersToZip64(tail, found)) {
    // The locator lies just before the end record, which the first read may
    // have left out.
    std::string around;
    if (endRecord < kZip64LocatorSize ||
        !ReadAt(file, endRecord - kZip64LocatorSize, kZip64LocatorSize + kZipEndRecordSize, &around)) {
      return "a damaged package: the ZIP64 end record is missing";
    }
    const ZipReadAt read = [&](uint64_t offset, uint64_t bytes, std::string* out) {
      return bytes <= SIZE_MAX && ReadAt(file, offset, static_cast<size_t>(bytes), out);
    };
    switch (FindZip64EndRecord(around, kZip64LocatorSize, endRecord - kZip64LocatorSize, size, read, &where)) {
      case Zip64Lookup::kNoLocator:
        return "a damaged package: the ZIP64 end record is missing";
      case Zip64Lookup::kMisplaced:
        return "a damaged package: the ZIP64 end record is not where its locator says";
      case Zip64Lookup::kFound:
        directoryEnd = where.recordOffset;
        break;
    }
  }
  if (where.count == 0) return "a ZIP package with nothing in it";
  std::string start;
  if (where.offset > directoryEnd || where.size > directoryEnd - where.offset ||
      !ReadAt(file, where.offset, 4, &start) || !HasSignature(start, 0, "PK\x01\x02")) {
    return "a damaged package: the central directory does not start where the end record says";
  }
  *directory = {where.offset, where.size, where.count};
  return "";
}

// Beyond this the names are not read; such a directory is no Word package's.
constexpr uint64_t kLargestDirectory = 64ull * 1024 * 1024;

using EntryRecord = ZipDirectoryEntry;

/// The records of the central directory. False when the directory cannot be
/// read to its end.
bool ReadEntryRecords(std::FILE* file, const CentralDirectory& directory, std::vector<EntryRecord>* entries) {
  if (directory.size > kLargestDirectory) return false;
  std::string bytes;
  if (!ReadAt(file, directory.offset, static_cast<size_t>(directory.size), &bytes)) return false;
  return ParseZipDirectoryRecords(bytes, directory.entries, ZipRecordRules::kLenient, entries);
}

constexpr size_t kLocalHeaderSize = kZipLocalHeaderSize;
// The parts the plug-in reads are XML; one larger than this is left to it.
constexpr uint64_t kLargestCheckedPart = 16ull * 1024 * 1024;

// The part's bytes as stored, inflated where deflated; false when the data
// cannot be read or inflated to the recorded size.
bool InflateEntry(std::FILE* file, const EntryRecord& entry, uint64_t dataOffset, std::string* inflated) {
  std::string stored;
  if (!ReadAt(file, dataOffset, static_cast<size_t>(entry.compressedSize), &stored)) return false;
  std::string& data = *inflated;
  if (entry.method == 0) {
    data.swap(stored);
  } else {
    data.resize(static_cast<size_t>(entry.size));
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
    stream.next_in = reinterpret_cast<Bytef*>(&stored[0]);
    stream.avail_in = static_cast<uInt>(stored.size());
    stream.next_out = reinterpret_cast<Bytef*>(&data[0]);
    stream.avail_out = static_cast<uInt>(data.size());
    const int result = inflate(&stream, Z_FINISH);
    const uint64_t produced = stream.total_out;
    inflateEnd(&stream);
    if (result != Z_STREAM_END || produced != entry.size) return false;
  }
  return data.size() == entry.size;
}

// The part's CRC over its inflated bytes.
bool ComputeEntryCrc(std::FILE* file, const EntryRecord& entry, uint64_t dataOffset, uint32_t* crc) {
  std::string data;
  if (!InflateEntry(file, entry, dataOffset, &data)) return false;
  *crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
  return true;
}

// Every entry must begin where the directory says, under the same name, and
// the XML parts the plug-in reads must give back the bytes their checksum
// promises: a package whose directory survived while its entries did not (a
// copy cut short in the middle, a disk fault) would otherwise show empty
// fields as if the document had none.
std::string EntriesProblem(std::FILE* file, const CentralDirectory& directory,
                           const std::vector<EntryRecord>& entries) {
  for (const EntryRecord& entry : entries) {
    std::string header;
    if (entry.localOffset > directory.offset || directory.offset - entry.localOffset < kLocalHeaderSize ||
        !ReadAt(file, entry.localOffset, kLocalHeaderSize, &header) || !HasSignature(header, 0, "PK\x03\x04")) {
      return "a damaged package: " + entry.name + " is not where the central directory says";
    }
    const uint64_t nameSize = Little(header, 26, 2);
    const uint64_t dataOffset = entry.localOffset + kLocalHeaderSize + nameSize + Little(header, 28, 2);
    std::string localName;
    if (nameSize != entry.name.size() ||
        !ReadAt(file, entry.localOffset + kLocalHeaderSize, entry.name.size(), &localName) || localName != entry.name) {
      return "a damaged package: the entry at the place of " + entry.name + " has another name";
    }
    const bool xml = EndsWithIgnoringAsciiCase(entry.name, ".xml") || EndsWithIgnoringAsciiCase(entry.name, ".rels");
    const bool readable = (entry.flags & 1) == 0 && (entry.method == 0 || entry.method == 8);
    if (!xml || !readable || entry.size > kLargestCheckedPart || entry.compressedSize > kLargestCheckedPart) continue;
    if (dataOffset > directory.offset || entry.compressedSize > directory.offset - dataOffset) {
      return "a damaged package: " + entry.name + " runs past the end of the entries";
    }
    uint32_t crc = 0;
    if (!ComputeEntryCrc(file, entry, dataOffset, &crc)) {
      return "a damaged package: " + entry.name + " cannot be unpacked";
    }
    if (crc != entry.crc) return "a damaged package: " + entry.name + " does not match its checksum (CRC)";
  }
  return "";
}

// The inflated bytes of an XML entry the checks above have passed.
bool ReadEntryBytes(std::FILE* file, const CentralDirectory& directory, const EntryRecord& entry, std::string* bytes) {
  std::string header;
  if (entry.localOffset > directory.offset || !ReadAt(file, entry.localOffset, kLocalHeaderSize, &header) ||
      !HasSignature(header, 0, "PK\x03\x04")) {
    return false;
  }
  const uint64_t dataOffset = entry.localOffset + kLocalHeaderSize + Little(header, 26, 2) + Little(header, 28, 2);
  const bool readable = (entry.flags & 1) == 0 && (entry.method == 0 || entry.method == 8);
  if (!readable || entry.size > kLargestCheckedPart || entry.compressedSize > kLargestCheckedPart) return false;
  if (dataOffset > directory.offset || entry.compressedSize > directory.offset - dataOffset) return false;
  return InflateEntry(file, entry, dataOffset, bytes);
}

// Opens the file and checks it as a package; without a problem the file
// stays open in `file` and `directory` says where its names are (nothing,
// for a package too large to check here).
std::string OpenPackageFile(const std::string& path, File* file, CentralDirectory* directory) {
  std::error_code ec;
  const fs::path native = fs::u8path(path);
  const fs::file_status status = fs::status(native, ec);
  if (ec || !fs::exists(status)) {
    if (!ec || ec == std::errc::no_such_file_or_directory) return "no such file";
    if (ec == std::errc::permission_denied) return "cannot be opened: permission denied";
    return "cannot be opened: " + ec.message();
  }
  if (fs::is_directory(status)) return "is a folder";
  // Opening a pipe would wait for a writer that may never come.
  if (!fs::is_regular_file(status)) return "not a regular file (a pipe, socket or device)";
  const uint64_t size = fs::file_size(native, ec);
  if (ec) return "cannot be opened: " + ec.message();
  errno = 0;
  file->handle = OpenForReading(path);
  if (!file->handle) return OpenProblem(errno);
  return PackageProblem(file->handle, size, directory);
}

}  // namespace

std::string DocumentFileProblem(const std::string& path) {
  File file;
  CentralDirectory directory;
  const std::string problem = OpenPackageFile(path, &file, &directory);
  if (!problem.empty() || directory.entries == 0) return problem;
  std::vector<EntryRecord> entries;
  if (!ReadEntryRecords(file.handle, directory, &entries)) {
    return "a damaged package: the central directory cannot be read to its end";
  }
  return EntriesProblem(file.handle, directory, entries);
}

std::string DocumentChangeProblem(const std::string& path, const char* neededEntry) {
  File file;
  CentralDirectory directory;
  const std::string problem = OpenPackageFile(path, &file, &directory);
  if (!problem.empty()) return problem;
  // The plug-in never replaces a document its owner marked read-only.
  std::error_code ec;
  const fs::perms perms = fs::status(fs::u8path(path), ec).permissions();
  const fs::perms writable = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  if (!ec && (perms & writable) == fs::perms::none) return "the file is read-only";
  const std::string obstacle = EditObstacle(path);
  if (!obstacle.empty()) return obstacle;

  // A rewritten package must still hold these, or it never replaces the
  // document.
  std::vector<EntryRecord> entries;
  if (directory.entries == 0 || !ReadEntryRecords(file.handle, directory, &entries)) return "";
  const std::string damage = EntriesProblem(file.handle, directory, entries);
  if (!damage.empty()) return damage;
  for (const std::string entry : kRequiredPackageEntries) {
    // The plug-in looks entries up without regard to ASCII letter case.
    const bool found = std::any_of(entries.begin(), entries.end(), [&](const EntryRecord& record) {
      return EqualsIgnoringAsciiCase(record.name, entry);
    });
    if (!found) return "the package has no " + entry;
  }
  // The parts where the package's relationships put them, as the plug-in
  // finds them.
  std::vector<std::string> names;
  for (const EntryRecord& record : entries) names.push_back(record.name);
  const PackagePartNames parts = FindPackageParts(names, [&](const std::string& name, std::string* bytes) {
    for (const EntryRecord& record : entries) {
      if (record.name == name) return ReadEntryBytes(file.handle, directory, record, bytes);
    }
    return false;
  });
  const auto absent = [&](const char* usualName) {
    const auto named = parts.absentTargets.find(usualName);
    return named == parts.absentTargets.end() ? std::string(usualName) : named->second;
  };
  if (parts.mainDocument.empty()) return "the package has no " + absent(kDocumentEntry);
  // A missing properties or settings part is made by the edit, but not
  // beside a relationship that names another entry for it.
  if (neededEntry && *neededEntry && parts.absentTargets.count(neededEntry)) {
    return "the package has no " + absent(neededEntry) + ", which its relationships name";
  }
  return "";
}

bool ReadDocumentBytes(const std::string& path, std::string* bytes) {
  bytes->clear();
  std::error_code ec;
  if (!fs::is_regular_file(fs::u8path(path), ec)) return false;
  File file;
  file.handle = OpenForReading(path);
  if (!file.handle) return false;
  char chunk[1 << 16];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file.handle)) > 0) bytes->append(chunk, got);
  return std::ferror(file.handle) == 0;
}
