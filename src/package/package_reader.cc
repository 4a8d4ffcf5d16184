#include "package/package_reader.h"

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "package/package_archive_data.h"
#include "package/part_encoding.h"
#include "package/stored_entry_names.h"
#include "package/xml_parsing.h"
#include "package/zip_directory.h"
#include "platform/platform.h"
#include "text/ascii.h"
#include "text/text_codec.h"

const char StandardXmlDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

PackageArchive::PackageArchive() = default;

PackageArchive::~PackageArchive() = default;

bool PackageArchive::IsOpen() const { return data && (data->zip || data->exact); }

namespace {

// Size of the ZIP end-of-central-directory record, the smallest archive.
constexpr uint64_t kSmallestArchive = 22;

bool IsNormalizedEntry(const std::string& name) {
  return name.find("docProps/") != std::string::npos || name.find("word/") != std::string::npos ||
         name == kContentTypesEntry || (name.size() >= 5 && EndsWith(name, ".xml"));
}

// The bytes of one entry, from libzip or from our own reader, whichever
// opened the package.
class EntryStream {
 public:
  explicit EntryStream(const PackageArchive& archive) : archive_(archive) {}
  ~EntryStream() {
    if (file_) zip_fclose(file_);
  }
  EntryStream(const EntryStream&) = delete;
  EntryStream& operator=(const EntryStream&) = delete;

  // The declared size, and whether the entry is encrypted.
  bool Facts(uint64_t index, uint64_t* size, bool* encrypted) const {
    if (const ExactPackage* exact = archive_.data->exact.get()) {
      const ZipDirectoryEntry& entry = exact->directory->entries[static_cast<size_t>(index)];
      *size = entry.size;
      *encrypted = (entry.flags & 1) != 0;
      return true;
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive_.data->zip, index, ZIP_FL_ENC_RAW, &stat) != 0) return false;
    if (!(stat.valid & ZIP_STAT_SIZE)) return false;
    *size = stat.size;
    *encrypted = (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE;
    return true;
  }
  bool Open(uint64_t index) {
    if (ExactPackage* exact = archive_.data->exact.get()) return exact_.Open(exact, index);
    file_ = zip_fopen_index(archive_.data->zip, index, 0);
    return file_ != nullptr;
  }
  int64_t Read(char* data, size_t size) {
    if (archive_.data->exact) return exact_.Read(data, size);
    return zip_fread(file_, data, size);
  }
  bool Close() {
    if (!file_) return true;
    const bool ok = zip_fclose(file_) == 0;
    file_ = nullptr;
    return ok;
  }

 private:
  const PackageArchive& archive_;
  zip_file_t* file_ = nullptr;
  ExactEntryStream exact_;
};

}  // namespace

bool OpenPackageForFields(const std::string& path, const std::shared_ptr<const ZipDirectory>& known,
                          PackageArchive* archive) {
  if (!archive) return false;
  archive->data.reset();
  try {
    auto data = std::make_unique<PackageArchiveData>();
    data->exact = std::make_unique<ExactPackage>();
    if (!OpenExactPackage(path, known, data->exact.get())) return false;
    const std::vector<ZipDirectoryEntry>& entries = data->exact->directory->entries;
    data->names.reserve(entries.size());
    for (const ZipDirectoryEntry& entry : entries) data->names.push_back(entry.name);
    archive->data = std::move(data);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

std::shared_ptr<const ZipDirectory> PackageDirectoryOf(const PackageArchive& archive) {
  if (!archive.IsOpen() || !archive.data->exact) return nullptr;
  return archive.data->exact->directory;
}

void PlanPackageReads(const PackageArchive& archive, const std::vector<uint64_t>& indices) {
  if (!archive.IsOpen() || !archive.data->exact) return;
  try {
    PlanExactReads(archive.data->exact.get(), indices);
  } catch (const std::bad_alloc&) {
    // Unplanned, each entry is still read whole, only not with its neighbours.
  }
}

void PlanPackageReads(const PackageArchive& archive, const std::vector<std::string>& names) {
  std::vector<uint64_t> indices;
  for (const std::string& name : names) {
    const int64_t index = LocatePackageEntry(archive, name.c_str());
    if (index >= 0) indices.push_back(static_cast<uint64_t>(index));
  }
  PlanPackageReads(archive, indices);
}

bool OpenPackage(const std::string& path, PackageArchive* archive) {
  if (!archive) return false;
  archive->data.reset();
  FILE* file = OpenFileForReading(path);
  if (!file) return false;
  // libzip reads in 8 KiB pieces with a seek before each; with a buffer of
  // its own size (the C library takes no size without one) the file costs a
  // system call per buffer instead of two per piece.
  std::unique_ptr<char[]> buffer(new char[kPackageFileBufferSize]);
  std::setvbuf(file, buffer.get(), _IOFBF, kPackageFileBufferSize);

  zip_error_t error;
  zip_error_init(&error);
  // The source owns the file from here on and closes it when freed.
  zip_source_t* source = zip_source_filep_create(file, 0, -1, &error);
  zip_error_fini(&error);
  if (!source) {
    CloseFile(file);
    return false;
  }
  // libzip takes an empty file for an empty archive; a package is never that.
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_source_stat(source, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) || stat.size < kSmallestArchive) {
    zip_source_free(source);
    return false;
  }
  // No consistency checks: real Word files fail some of them.
  zip_error_init(&error);
  zip_t* zip = zip_open_from_source(source, ZIP_RDONLY, &error);
  zip_error_fini(&error);
  if (!zip) {
    zip_source_free(source);
    return false;
  }

  auto data = std::make_unique<PackageArchiveData>();
  data->fileBuffer = std::move(buffer);
  data->zip = zip;
  if (!ReadStoredEntryNames(zip, source, &data->names)) return false;  // closed with data
  archive->data = std::move(data);
  return true;
}

uint64_t PackageEntryCount(const PackageArchive& archive) { return archive.IsOpen() ? archive.data->names.size() : 0; }

bool PackageEntryName(const PackageArchive& archive, uint64_t index, std::string* name) {
  if (!archive.IsOpen() || index >= archive.data->names.size()) return false;
  *name = archive.data->names[static_cast<size_t>(index)];
  return true;
}

int64_t LocatePackageEntry(const PackageArchive& archive, const char* name) {
  if (!archive.IsOpen() || !name) return -1;
  const std::vector<std::string>& names = archive.data->names;
  for (size_t i = 0; i < names.size(); ++i) {
    if (EqualsIgnoringAsciiCase(names[i], name)) return static_cast<int64_t>(i);
  }
  return -1;
}

bool ExtractPackageEntryWithin(const PackageArchive& archive, uint64_t index, uint64_t maxSize, std::string* bytes) {
  if (!archive.IsOpen() || !bytes || index >= archive.data->names.size()) return false;
  EntryStream file(archive);
  uint64_t declaredSize = 0;
  bool encrypted = false;
  // The declared size decides before anything is allocated; a size that lies
  // is caught below, since the size and CRC are checked at the end of the data.
  if (!file.Facts(index, &declaredSize, &encrypted) || declaredSize > maxSize || encrypted) return false;

  if (!file.Open(index)) return false;
  bool ok = true;
  std::string content;
  try {
    content.resize(static_cast<size_t>(declaredSize));
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  size_t got = 0;
  while (ok && got < content.size()) {
    int64_t n = file.Read(&content[got], content.size() - got);
    if (n <= 0) {
      ok = false;
    } else {
      got += static_cast<size_t>(n);
    }
  }
  if (ok) {
    // Reading on to the end lets libzip compare the CRC and the true size.
    char beyond;
    ok = file.Read(&beyond, 1) == 0;
  }
  if (!file.Close()) ok = false;
  if (!ok) return false;
  bytes->swap(content);
  return true;
}

bool ReadPackageEntryPieces(
    const PackageArchive& archive, uint64_t index, std::vector<char>* buffer,
    const std::function<bool(const char* data, size_t size, size_t fresh, size_t* keep)>& piece) {
  if (!archive.IsOpen() || index >= archive.data->names.size() || !buffer || buffer->empty()) return false;
  EntryStream file(archive);
  uint64_t declaredSize = 0;
  bool encrypted = false;
  // The same checks as ExtractPackageEntry, in the same order.
  if (!file.Facts(index, &declaredSize, &encrypted) || declaredSize > kMaxEntrySize || encrypted) return false;

  if (!file.Open(index)) return false;
  bool ok = true;
  uint64_t got = 0;
  size_t kept = 0;  // bytes carried over at the front of the buffer
  while (ok && got < declaredSize) {
    // A construct longer than half the buffer makes it grow.
    try {
      if (buffer->size() < 2 * kept) buffer->resize(2 * kept);
    } catch (const std::bad_alloc&) {
      ok = false;
      break;
    }
    const size_t want = static_cast<size_t>(std::min<uint64_t>(declaredSize - got, buffer->size() - kept));
    int64_t n = file.Read(buffer->data() + kept, want);
    if (n <= 0) {
      ok = false;
    } else {
      got += static_cast<uint64_t>(n);
      const size_t size = kept + static_cast<size_t>(n);
      size_t keep = 0;
      ok = piece(buffer->data(), size, static_cast<size_t>(n), &keep);
      kept = std::min(keep, size);
      if (kept > 0) std::memmove(buffer->data(), buffer->data() + size - kept, kept);
    }
  }
  if (ok) {
    // Reading on to the end lets libzip compare the CRC and the true size.
    char beyond;
    ok = file.Read(&beyond, 1) == 0;
  }
  if (!file.Close()) ok = false;
  return ok;
}

bool ExtractPackageEntry(const PackageArchive& archive, uint64_t index, std::string* bytes) {
  return ExtractPackageEntryWithin(archive, index, kMaxEntrySize, bytes);
}

bool ReadArchiveEntry(const PackageArchive& archive, const char* entryName, std::string* bytes) {
  int64_t index = LocatePackageEntry(archive, entryName);
  if (index < 0) return false;
  return ExtractPackageEntry(archive, static_cast<uint64_t>(index), bytes);
}

void NormalizePartText(const char* entryName, std::string* text) {
  if (!entryName || !text || !IsNormalizedEntry(entryName)) return;
  // UTF-16 first: its declaration then names an encoding that is not UTF-8
  // and is replaced below, as for every other part.
  ConvertUtf16PartToUtf8(text);

  if (!HasUtf8Form(*text)) {
    std::string converted = ConvertAnsiToUtf8(*text);
    if (!converted.empty()) text->swap(converted);
  }
  if (StartsWith(*text, "\xEF\xBB\xBF")) text->erase(0, 3);

  if (!StartsWith(*text, "<?xml")) {
    text->insert(0, StandardXmlDeclaration);
    return;
  }
  size_t close = text->find("?>");
  if (close == std::string::npos) return;
  size_t declarationEnd = close + 2;
  // The test is case-sensitive on purpose: "utf-8" is replaced as well.
  if (text->substr(0, declarationEnd).find("UTF-8") != std::string::npos) return;
  text->replace(0, declarationEnd, StandardXmlDeclaration);
}

std::string ConvertAnsiToUtf8(const std::string& bytes) { return ConvertLegacyTextToUtf8(bytes); }

bool IsWordXmlPartName(const std::string& name) {
  return StartsWith(name, "word/") && name.find(".xml") != std::string::npos;
}
