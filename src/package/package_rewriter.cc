#include "package/package_rewriter.h"

#include <zip.h>

#include <new>
#include <set>

#include "package/package_archive_data.h"
#include "package/package_reader.h"
#include "platform/platform.h"

namespace {

// Collisions need another process or a leftover of the same tick; a handful
// of further names is plenty, and the bound keeps a hostile folder from
// holding the call.
constexpr unsigned kTemporaryNameAttempts = 100;

// The temporary package until it has taken the package's place: closed and
// deleted on every way out that did not get that far.
struct TemporaryPackage {
  TemporaryPackage() = default;
  TemporaryPackage(const TemporaryPackage&) = delete;
  TemporaryPackage& operator=(const TemporaryPackage&) = delete;
  ~TemporaryPackage() {
    if (file) CloseFile(file);
    if (!path.empty()) RemoveFile(path);
  }
  std::string path;
  FILE* file = nullptr;
};

// A name libzip can take: it reads names as C strings.
bool IsPassableName(const std::string& name) { return name.find('\0') == std::string::npos; }

bool AddEditedEntry(zip_t* target, const std::string& name, const std::string& content) {
  if (!IsPassableName(name)) return false;
  // The edits outlive zip_close, so libzip may read the content in place.
  zip_source_t* data = zip_source_buffer(target, content.data(), content.size(), 0);
  if (!data) return false;
  zip_int64_t index = zip_file_add(target, name.c_str(), data, ZIP_FL_ENC_RAW);
  if (index < 0) {
    zip_source_free(data);
    return false;
  }
  // Level 0 is libzip's default deflate level.
  return zip_set_file_compression(target, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0) == 0;
}

// libzip builds a fresh directory record for every added entry; the extra
// fields of the old one come along here. (Those libzip interprets itself,
// such as Zip64 sizes or Unicode names, it does not hand out.)
bool CopyExtraFields(zip_t* target, zip_uint64_t targetIndex, zip_t* source, uint64_t sourceIndex) {
  for (zip_flags_t where : {ZIP_FL_CENTRAL, ZIP_FL_LOCAL}) {
    zip_int16_t count = zip_file_extra_fields_count(source, sourceIndex, where);
    if (count < 0) return false;
    for (zip_int16_t k = 0; k < count; ++k) {
      zip_uint16_t id = 0;
      zip_uint16_t length = 0;
      const zip_uint8_t* data =
          zip_file_extra_field_get(source, sourceIndex, static_cast<zip_uint16_t>(k), &id, &length, where);
      if (!data || zip_file_extra_field_set(target, targetIndex, id, ZIP_EXTRA_FIELD_NEW, data, length, where) != 0)
        return false;
    }
  }
  return true;
}

// Copies the compressed bytes as they are; libzip carries method, CRC and
// attributes over, the time is set here since an empty entry would lose it.
bool CopyEntryAsStored(zip_t* target, zip_t* source, uint64_t sourceIndex, const std::string& name,
                       const zip_stat_t& stat) {
  if (!IsPassableName(name)) return false;
  zip_source_t* data = zip_source_zip(target, source, sourceIndex, ZIP_FL_COMPRESSED, 0, -1);
  if (!data) return false;
  zip_int64_t index = zip_file_add(target, name.c_str(), data, ZIP_FL_ENC_RAW);
  if (index < 0) {
    zip_source_free(data);
    return false;
  }
  auto added = static_cast<zip_uint64_t>(index);
  // A new entry defaults to deflate, which would compress a stored one.
  if ((stat.valid & ZIP_STAT_COMP_METHOD) && stat.comp_method == ZIP_CM_STORE &&
      zip_set_file_compression(target, added, ZIP_CM_STORE, 0) != 0)
    return false;
  if ((stat.valid & ZIP_STAT_MTIME) && zip_file_set_mtime(target, added, stat.mtime, 0) != 0) return false;
  return CopyExtraFields(target, added, source, sourceIndex);
}

// Fills `target`: the source entries in their order (edited ones replaced in
// place), then the edited names the source lacks in byte order of name.
bool FillPackage(const PackageArchive& source, const PartEdits& edits, zip_t* target) {
  zip_t* sourceZip = source.data->zip;
  std::set<std::string> replaced;
  uint64_t count = PackageEntryCount(source);
  for (uint64_t i = 0; i < count; ++i) {
    std::string name;
    zip_stat_t stat;
    zip_stat_init(&stat);
    // An entry whose record cannot be read is neither copied nor replaced.
    if (!PackageEntryName(source, i, &name) || zip_stat_index(sourceZip, i, ZIP_FL_ENC_RAW, &stat) != 0) continue;
    auto edit = edits.find(name);
    if (edit != edits.end()) {
      if (!AddEditedEntry(target, name, edit->second)) return false;
      replaced.insert(name);
    } else if (!CopyEntryAsStored(target, sourceZip, i, name, stat)) {
      return false;
    }
  }
  for (const auto& [name, content] : edits) {
    if (replaced.count(name) == 0 && !AddEditedEntry(target, name, content)) return false;
  }
  return true;
}

bool ReadWholeSource(zip_source_t* source, std::string* bytes) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_source_stat(source, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) || stat.size > SIZE_MAX) return false;
  std::string content(static_cast<size_t>(stat.size), '\0');
  if (zip_source_open(source) != 0) return false;
  size_t got = 0;
  while (got < content.size()) {
    zip_int64_t n = zip_source_read(source, &content[got], content.size() - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  zip_source_close(source);
  if (got != content.size()) return false;
  bytes->swap(content);
  return true;
}

// Builds the new archive in memory; the source stays open throughout since
// the copied entries are read from it when the archive is closed.
bool BuildPackage(const PackageArchive& source, const PartEdits& edits, std::string* bytes) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_error_fini(&error);
  if (!buffer) return false;
  zip_error_init(&error);
  zip_t* target = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  zip_error_fini(&error);
  if (!target) {
    zip_source_free(buffer);
    return false;
  }
  // The archive frees its reference on close; ours keeps the written bytes.
  zip_source_keep(buffer);
  bool ok = FillPackage(source, edits, target) && zip_close(target) == 0;
  if (!ok) zip_discard(target);
  ok = ok && ReadWholeSource(buffer, bytes);
  zip_source_free(buffer);
  return ok;
}

// A usable Word package that holds every edited entry.
bool IsAcceptedPackage(const std::string& path, const PartEdits& edits) {
  PackageArchive check;
  if (!OpenPackage(path, &check)) return false;
  for (const char* required : {kContentTypesEntry, kRelationshipsEntry, kDocumentEntry}) {
    if (LocatePackageEntry(check, required) < 0) return false;
  }
  for (const auto& edit : edits) {
    if (LocatePackageEntry(check, edit.first.c_str()) < 0) return false;
  }
  return true;
}

bool RewritePackageUnguarded(const std::string& packagePath, const PartEdits& edits) {
  std::string bytes;
  {
    PackageArchive source;
    if (!OpenPackage(packagePath, &source)) return false;
    if (!BuildPackage(source, edits, &bytes)) return false;
  }  // the source is closed here: Windows cannot replace an open file

  FileStatus status;
  if (!GetFileStatus(packagePath, &status)) return false;
  TemporaryPackage temporary;
  if (!CreateTemporaryPackage(packagePath, status.permissions, CurrentProcessId(), CurrentTickCount(), &temporary.path,
                              &temporary.file))
    return false;
  bool written = WriteFileBytes(temporary.file, bytes.data(), bytes.size()) && FlushFileToDisk(temporary.file);
  bool closed = CloseFile(temporary.file);
  temporary.file = nullptr;
  if (!written || !closed) return false;

  if (!IsAcceptedPackage(temporary.path, edits)) return false;
  if (!ReplaceFileWith(temporary.path, packagePath)) return false;
  temporary.path.clear();  // it is the package now
  return true;
}

}  // namespace

std::string TemporaryPackagePath(const std::string& packagePath, uint32_t processId, uint32_t tick, unsigned attempt) {
  std::string path = packagePath + "." + std::to_string(processId) + "." + std::to_string(tick);
  if (attempt > 0) path += "." + std::to_string(attempt);
  return path + ".tmp";
}

bool CreateTemporaryPackage(const std::string& packagePath, uint32_t permissions, uint32_t processId, uint32_t tick,
                            std::string* tempPath, FILE** file) {
  for (unsigned attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    std::string candidate = TemporaryPackagePath(packagePath, processId, tick, attempt);
    FILE* created = nullptr;
    switch (CreateFileExclusively(candidate, permissions, &created)) {
      case CreateResult::kCreated:
        tempPath->swap(candidate);
        *file = created;
        return true;
      case CreateResult::kExists:
        continue;
      case CreateResult::kFailed:
        return false;
    }
  }
  return false;
}

bool RewritePackage(const std::string& packagePath, const PartEdits& edits) {
  try {
    return RewritePackageUnguarded(packagePath, edits);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool RewritePackagePart(const std::string& packagePath, const std::string& entryName, const std::string& content) {
  PartEdits edits;
  edits[entryName] = content;
  return RewritePackage(packagePath, edits);
}
