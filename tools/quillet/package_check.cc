#include "quillet/package_check.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "text/ascii.h"

namespace fs = std::filesystem;

namespace {

// Encrypted Word documents (and the old binary formats) are OLE compound
// files, which begin with these bytes.
const unsigned char kOleSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

constexpr size_t kEndRecordSize = 22;
constexpr size_t kLongestComment = 65535;
constexpr size_t kZip64LocatorSize = 20;
constexpr size_t kZip64EndRecordSize = 56;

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
  size_t tailSize = static_cast<size_t>(std::min<uint64_t>(size, kEndRecordSize));
  uint64_t tailStart = size - tailSize;
  std::string tail;
  if (!ReadAt(file, tailStart, tailSize, &tail)) return "cannot be read";
  if (!HasSignature(tail, 0, "PK\x05\x06")) {
    tailSize = static_cast<size_t>(std::min<uint64_t>(size, kEndRecordSize + kLongestComment));
    tailStart = size - tailSize;
    if (!ReadAt(file, tailStart, tailSize, &tail)) return "cannot be read";
  }
  size_t found = std::string::npos;
  for (size_t at = tailSize >= kEndRecordSize ? tailSize - kEndRecordSize + 1 : 0; at-- > 0;) {
    if (HasSignature(tail, at, "PK\x05\x06")) {
      found = at;
      break;
    }
  }
  if (found == std::string::npos) {
    return startsLikeZip ? "a damaged package: no end-of-central-directory record (the file may be cut short)"
                         : "not a ZIP package";
  }
  const uint64_t endRecord = tailStart + found;
  uint64_t entries = Little(tail, found + 10, 2);
  uint64_t directorySize = Little(tail, found + 12, 4);
  uint64_t directoryOffset = Little(tail, found + 16, 4);
  uint64_t directoryEnd = endRecord;
  if (entries == 0xFFFF || directorySize == 0xFFFFFFFFu || directoryOffset == 0xFFFFFFFFu) {
    std::string locator, record;
    if (endRecord < kZip64LocatorSize || !ReadAt(file, endRecord - kZip64LocatorSize, kZip64LocatorSize, &locator) ||
        !HasSignature(locator, 0, "PK\x06\x07")) {
      return "a damaged package: the ZIP64 end record is missing";
    }
    directoryEnd = Little(locator, 8, 8);
    if (directoryEnd >= endRecord || !ReadAt(file, directoryEnd, kZip64EndRecordSize, &record) ||
        !HasSignature(record, 0, "PK\x06\x06")) {
      return "a damaged package: the ZIP64 end record is not where its locator says";
    }
    entries = Little(record, 32, 8);
    directorySize = Little(record, 40, 8);
    directoryOffset = Little(record, 48, 8);
  }
  if (entries == 0) return "a ZIP package with nothing in it";
  std::string start;
  if (directoryOffset > directoryEnd || directorySize > directoryEnd - directoryOffset ||
      !ReadAt(file, directoryOffset, 4, &start) || !HasSignature(start, 0, "PK\x01\x02")) {
    return "a damaged package: the central directory does not start where the end record says";
  }
  *directory = {directoryOffset, directorySize, entries};
  return "";
}

// Beyond this the names are not read; such a directory is no Word package's.
constexpr uint64_t kLargestDirectory = 64ull * 1024 * 1024;
constexpr size_t kDirectoryHeaderSize = 46;

/// The entry names of the central directory. False when the directory
/// cannot be read to its end.
bool ReadEntryNames(std::FILE* file, const CentralDirectory& directory, std::vector<std::string>* names) {
  if (directory.size > kLargestDirectory) return false;
  std::string bytes;
  if (!ReadAt(file, directory.offset, static_cast<size_t>(directory.size), &bytes)) return false;
  size_t at = 0;
  for (uint64_t entry = 0; entry < directory.entries; ++entry) {
    if (bytes.size() - at < kDirectoryHeaderSize || !HasSignature(bytes, at, "PK\x01\x02")) return false;
    const size_t nameSize = static_cast<size_t>(Little(bytes, at + 28, 2));
    const size_t rest = nameSize + static_cast<size_t>(Little(bytes, at + 30, 2) + Little(bytes, at + 32, 2));
    if (bytes.size() - at - kDirectoryHeaderSize < rest) return false;
    names->push_back(bytes.substr(at + kDirectoryHeaderSize, nameSize));
    at += kDirectoryHeaderSize + rest;
  }
  return true;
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
  return OpenPackageFile(path, &file, &directory);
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

  // A rewritten package must still hold these, or it never replaces the
  // document; a part that is missing is never created.
  std::vector<std::string> names;
  if (directory.entries == 0 || !ReadEntryNames(file.handle, directory, &names)) return "";
  std::vector<std::string> needed = {"[Content_Types].xml", "_rels/.rels", "word/document.xml"};
  if (neededEntry && *neededEntry) needed.push_back(neededEntry);
  for (const std::string& entry : needed) {
    // The plug-in looks entries up without regard to ASCII letter case.
    const bool found = std::any_of(names.begin(), names.end(),
                                   [&](const std::string& name) { return EqualsIgnoringAsciiCase(name, entry); });
    if (!found) return "the package has no " + entry;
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
