#include "package/package_rewriter.h"

#include <zip.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <set>
#include <vector>

#include "package/archive_part_names.h"
#include "package/document_lock.h"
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
  /// Outlives the file, which uses it as its stdio buffer.
  std::unique_ptr<char[]> buffer;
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
// `names` holds the stored name of each source entry by index ("" where
// the record cannot be read).
bool FillPackageFrom(zip_t* sourceZip, const std::vector<std::string>& names, const PartEdits& edits,
                     const PartRemovals& removals, zip_t* target) {
  std::set<std::string> replaced;
  for (uint64_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[static_cast<size_t>(i)];
    zip_stat_t stat;
    zip_stat_init(&stat);
    // An entry whose record cannot be read is neither copied nor replaced.
    if (name.empty() || zip_stat_index(sourceZip, i, ZIP_FL_ENC_RAW, &stat) != 0) continue;
    if (removals.count(name)) continue;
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

bool FillPackage(const PackageArchive& source, const PartEdits& edits, const PartRemovals& removals, zip_t* target) {
  std::vector<std::string> names(static_cast<size_t>(PackageEntryCount(source)));
  for (uint64_t i = 0; i < names.size(); ++i) {
    if (!PackageEntryName(source, i, &names[static_cast<size_t>(i)])) names[static_cast<size_t>(i)].clear();
  }
  return FillPackageFrom(source.data->zip, names, edits, removals, target);
}

// libzip writes the new archive through this source straight into the
// temporary file, so no second copy of a large package is ever held in
// memory. The archive starts out as "no such file"; committing leaves the
// bytes where they are, since flushing, closing and checking are the
// caller's, and a rollback leaves the file to the caller, who deletes it.
struct TemporaryFileSink {
  FILE* file = nullptr;
  zip_error_t error;
};

zip_int64_t SinkFailure(TemporaryFileSink* sink, int zipError, int systemError = 0) {
  zip_error_set(&sink->error, zipError, systemError);
  return -1;
}

zip_int64_t WriteToSink(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  auto* sink = static_cast<TemporaryFileSink*>(state);
  switch (command) {
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_SEEK,
                                            ZIP_SOURCE_TELL, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                            ZIP_SOURCE_SUPPORTS, ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_COMMIT_WRITE,
                                            ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE,
                                            ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_REMOVE, -1);
    case ZIP_SOURCE_STAT:
      // How libzip learns that there is no old archive to read.
      return SinkFailure(sink, ZIP_ER_READ, ENOENT);
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&sink->error, data, length);
    case ZIP_SOURCE_BEGIN_WRITE:
    case ZIP_SOURCE_COMMIT_WRITE:
    case ZIP_SOURCE_ROLLBACK_WRITE:
    case ZIP_SOURCE_FREE:
      return 0;
    case ZIP_SOURCE_WRITE:
      if (length > SIZE_MAX || length > static_cast<zip_uint64_t>(INT64_MAX)) return SinkFailure(sink, ZIP_ER_INVAL);
      if (!WriteFileBytes(sink->file, data, static_cast<size_t>(length))) return SinkFailure(sink, ZIP_ER_WRITE);
      return static_cast<zip_int64_t>(length);
    case ZIP_SOURCE_SEEK_WRITE: {
      auto* seek = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, length, &sink->error);
      if (!seek) return -1;
      if (!SeekFile(sink->file, seek->offset, seek->whence)) return SinkFailure(sink, ZIP_ER_SEEK);
      return 0;
    }
    case ZIP_SOURCE_TELL_WRITE: {
      uint64_t offset = 0;
      if (!TellFile(sink->file, &offset) || offset > static_cast<uint64_t>(INT64_MAX))
        return SinkFailure(sink, ZIP_ER_TELL);
      return static_cast<zip_int64_t>(offset);
    }
    default:
      // Reading back, or removing the file for an archive without entries:
      // neither has a meaning for a package being built.
      return SinkFailure(sink, ZIP_ER_OPNOTSUPP);
  }
}

// Writes the new archive into `file`; the source stays open throughout since
// the copied entries are read from it when the archive is closed.
bool WritePackage(const PackageArchive& source, const PartEdits& edits, const PartRemovals& removals, FILE* file) {
  TemporaryFileSink sink;
  sink.file = file;
  zip_error_init(&sink.error);
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* output = zip_source_function_create(WriteToSink, &sink, &error);
  if (!output) {
    zip_error_fini(&error);
    zip_error_fini(&sink.error);
    return false;
  }
  zip_t* target = zip_open_from_source(output, ZIP_CREATE | ZIP_TRUNCATE, &error);
  zip_error_fini(&error);
  if (!target) {
    zip_source_free(output);
    zip_error_fini(&sink.error);
    return false;
  }
  bool ok = FillPackage(source, edits, removals, target) && zip_close(target) == 0;
  if (!ok) zip_discard(target);  // also frees the source
  zip_error_fini(&sink.error);
  return ok;
}

// A usable Word package that holds every edited entry with the content that
// was meant for it (the copied entries keep their stored CRC).
bool IsAcceptedPackage(const std::string& path, const PartEdits& edits, const PartRemovals& removals) {
  PackageArchive check;
  if (!OpenPackage(path, &check)) return false;
  for (const char* required : kRequiredPackageEntries) {
    if (LocatePackageEntry(check, required) < 0) return false;
  }
  // The main document wherever the relationships put it (word/document.xml
  // in a package that names none).
  if (FindArchivePartNames(check).mainDocument.empty()) return false;
  // Edits are named exactly as stored, where the lookup above ignores case.
  size_t found = 0;
  uint64_t count = PackageEntryCount(check);
  for (uint64_t i = 0; i < count; ++i) {
    std::string name;
    if (!PackageEntryName(check, i, &name)) continue;
    if (removals.count(name)) return false;
    auto edit = edits.find(name);
    if (edit == edits.end()) continue;
    std::string written;
    if (!ExtractPackageEntry(check, i, &written) || written != edit->second) return false;
    ++found;
  }
  return found == edits.size();
}

// True while `path` still names the file `expected` describes, unchanged: a
// save by another program (in place, or a new file put in its place) since
// the identity was taken would otherwise be lost under the new package.
bool IsSameUnchangedFile(const std::string& path, const FileIdentityRecord& expected) {
  FileIdentityRecord now;
  return GetFileIdentity(path, &now) && now == expected;
}

enum class InPlaceCopy { kDone, kUntouched, kPartial };

// Copies the checked new package over the document's own bytes, from the
// start, then cuts it to the new size: the file keeps its identity and with
// it every name, its owner and all it carries. kPartial once any byte may
// have been written. With `unchanged`, the file opened must still be the
// one it describes (checked after the open, so that the file written is the
// file checked), or nothing is written.
InPlaceCopy CopyIntoPlace(const std::string& from, const std::string& to, const FileIdentityRecord* unchanged) {
  FILE* source = OpenFileForReading(from);
  if (!source) return InPlaceCopy::kUntouched;
  FILE* target = OpenFileForUpdating(to);
  if (!target || (unchanged && !IsSameUnchangedFile(to, *unchanged))) {
    if (target) CloseFile(target);
    CloseFile(source);
    return InPlaceCopy::kUntouched;
  }
  // The pieces are large already; a buffer would only hold them back.
  std::setvbuf(target, nullptr, _IONBF, 0);
  std::unique_ptr<char[]> buffer(new char[kPackageFileBufferSize]);
  uint64_t total = 0;
  bool ok = true;
  for (;;) {
    size_t got = std::fread(buffer.get(), 1, kPackageFileBufferSize, source);
    if (got == 0) {
      ok = std::ferror(source) == 0;
      break;
    }
    if (!OverwriteFileBytes(target, buffer.get(), got)) {
      ok = false;
      break;
    }
    total += got;
  }
  ok = ok && TruncateFile(target, total) && FlushFileToDisk(target);
  bool closed = CloseFile(target);
  CloseFile(source);
  return ok && closed ? InPlaceCopy::kDone : InPlaceCopy::kPartial;
}

bool RewritePackageUnguarded(const std::string& packagePath, const PartEdits& edits, const PartRemovals& removals) {
  // The document as the edit found it; see package_rewriter.h for why the
  // lock's record comes first.
  FileIdentityRecord identity;
  if (!LockedDocumentIdentity(packagePath, &identity) && !GetFileIdentity(packagePath, &identity)) return false;
  FileStatus status;
  if (!GetFileStatus(packagePath, &status)) return false;
  // A rename would give only this one name the new document; the others
  // would keep the old one.
  uint32_t links = 1;
  if (!GetFileLinkCount(packagePath, &links)) return false;
  bool inPlace = links > 1;
  TemporaryPackage temporary;
  {
    PackageArchive source;
    if (!OpenPackage(packagePath, &source)) return false;
    if (!CreateTemporaryPackage(packagePath, status.permissions, CurrentProcessId(), CurrentTickCount(),
                                &temporary.path, &temporary.file))
      return false;
    // libzip writes in pieces of 8 KiB and less: one system call per buffer.
    temporary.buffer.reset(new char[kPackageFileBufferSize]);
    std::setvbuf(temporary.file, temporary.buffer.get(), _IOFBF, kPackageFileBufferSize);
    bool written = WritePackage(source, edits, removals, temporary.file) && std::fflush(temporary.file) == 0;
    // After the last byte, since a write by an editor without the privilege
    // makes the system drop set-id bits and file capabilities; before the
    // flush to disk, which then holds the new file's metadata too. What the
    // new file cannot carry, the document's own file keeps: it is then
    // changed in place.
    if (written && !inPlace && !CopyOwnerAndAttributes(packagePath, temporary.file)) inPlace = true;
    written = written && FlushFileToDisk(temporary.file);
    bool closed = CloseFile(temporary.file);
    temporary.file = nullptr;
    if (!written || !closed) return false;
  }  // the source is closed here: Windows cannot replace an open file

  if (!IsAcceptedPackage(temporary.path, edits, removals)) return false;
  if (inPlace) {
    InPlaceCopy copy = CopyIntoPlace(temporary.path, packagePath, &identity);
    // A failure in the middle is tried once more from the start; after that
    // the complete new package stays beside a document it could not fill,
    // so a crash or a failure never leaves the edit without a whole copy.
    if (copy == InPlaceCopy::kPartial && CopyIntoPlace(temporary.path, packagePath, nullptr) != InPlaceCopy::kDone) {
      temporary.path.clear();
      return false;
    }
    return copy != InPlaceCopy::kUntouched;  // the temporary file goes now
  }
  // As late as can be: between this and the rename only a save that lands
  // in the same moment goes unseen.
  if (!IsSameUnchangedFile(packagePath, identity)) return false;
  if (!ReplaceFileWith(temporary.path, packagePath)) return false;
  temporary.path.clear();  // it is the package now
  return true;
}

}  // namespace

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

bool RewritePackage(const std::string& packagePath, const PartEdits& edits, const PartRemovals& removals) {
  try {
    return RewritePackageUnguarded(packagePath, edits, removals);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool RewritePackageBytes(const std::string& bytes, const PartEdits& edits, const PartRemovals& removals,
                         std::string* out) {
  zip_error_t error;
  zip_error_init(&error);
  // The source reads the caller's bytes in place; they outlive the archive.
  zip_source_t* input = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (!input) return false;
  zip_t* source = zip_open_from_source(input, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!source) {
    zip_source_free(input);
    zip_error_fini(&error);
    return false;
  }
  // An empty archive is what libzip makes of no bytes at all: no package.
  const zip_int64_t count = zip_get_num_entries(source, 0);
  if (count <= 0) {
    zip_discard(source);
    zip_error_fini(&error);
    return false;
  }
  std::vector<std::string> names(static_cast<size_t>(count));
  for (size_t i = 0; i < names.size(); ++i) {
    const char* name = zip_get_name(source, i, ZIP_FL_ENC_RAW);
    if (name) names[i] = name;
  }
  // The new package grows in a buffer source kept alive past zip_close,
  // which is where libzip leaves the finished archive.
  zip_source_t* output = zip_source_buffer_create(nullptr, 0, 0, &error);
  bool ok = output != nullptr;
  zip_t* target = nullptr;
  if (ok) {
    zip_source_keep(output);
    target = zip_open_from_source(output, ZIP_CREATE | ZIP_TRUNCATE, &error);
    ok = target != nullptr;
  }
  if (ok) {
    ok = FillPackageFrom(source, names, edits, removals, target) && zip_close(target) == 0;
    if (!ok) zip_discard(target);
  }
  if (ok) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    ok = zip_source_stat(output, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) && zip_source_open(output) == 0;
    if (ok) {
      std::string result(static_cast<size_t>(stat.size), '\0');
      ok = zip_source_read(output, result.empty() ? nullptr : &result[0], stat.size) ==
           static_cast<zip_int64_t>(stat.size);
      zip_source_close(output);
      if (ok) *out = std::move(result);
    }
  }
  if (output) zip_source_free(output);
  zip_discard(source);
  zip_error_fini(&error);
  return ok;
}
