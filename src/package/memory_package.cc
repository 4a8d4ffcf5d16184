/*
 * Reads a ZIP package held in a string through libzip's buffer source. Every entry name goes into
 * `names` in directory order, and each entry that passes ReadEntry goes into `contents` under that
 * name. ReadEntry refuses an entry whose size is unknown, above kMaxEntrySize or encrypted, and
 * keeps its bytes only when exactly the declared size comes out.
 */
#include "package/memory_package.h"

#include <zip.h>

#include "package/package_reader.h"

namespace {

bool ReadEntry(zip_t* archive, zip_uint64_t index, std::string* bytes) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive, index, ZIP_FL_ENC_RAW, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) ||
      stat.size > kMaxEntrySize || ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE))
    return false;
  zip_file_t* file = zip_fopen_index(archive, index, 0);
  if (!file) return false;
  std::string content(static_cast<size_t>(stat.size), '\0');
  const zip_int64_t got = content.empty() ? 0 : zip_fread(file, &content[0], stat.size);
  // A second read past the declared size finds out an entry that holds more than its record says.
  char extra = 0;
  const bool ok = got == static_cast<zip_int64_t>(stat.size) && zip_fread(file, &extra, 1) == 0;
  zip_fclose(file);
  if (ok) *bytes = std::move(content);
  return ok;
}

}  // namespace

bool ReadMemoryPackage(const std::string& bytes, MemoryPackage* package, std::string* reason) {
  zip_error_t error;
  zip_error_init(&error);
  // With freep 0 the source does not own `bytes`; the archive is discarded before any return, so
  // `bytes` only has to outlive this call.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
  if (!archive) {
    *reason = std::string("not a readable ZIP package (") + zip_error_strerror(&error) + ")";
    if (source) zip_source_free(source);
    zip_error_fini(&error);
    return false;
  }
  zip_error_fini(&error);
  // libzip takes no bytes at all for an empty archive; no document is one.
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  if (count <= 0) {
    *reason = "not a readable ZIP package (it holds no entries)";
    zip_discard(archive);
    return false;
  }
  MemoryPackage read;
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (!name) continue;
    read.names.push_back(name);
    std::string content;
    // When names repeat, `contents` keeps the last readable entry of that name.
    if (ReadEntry(archive, static_cast<zip_uint64_t>(i), &content)) read.contents[name] = std::move(content);
  }
  zip_discard(archive);
  *package = std::move(read);
  return true;
}
