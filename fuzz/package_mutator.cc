/*
 * Mutates .docx inputs for libFuzzer with knowledge of their structure. MutatePackage unpacks the
 * ZIP that follows an optional prefix of choice bytes. It then changes one entry's name or bytes,
 * drops or duplicates an entry, or mutates the prefix, and rewrites a new deflated archive in
 * place. ReadEntries loads the entries with libzip, and WritePackage lays out the local headers,
 * central directory and end record by hand. Whenever the input does not unpack or the result does
 * not fit, plain byte mutation is used instead.
 */
#include "package_mutator.h"

#include <zip.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

// libFuzzer's built-in byte mutator, used both as the whole-input fallback and on single entries.
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Every entry's raw name and bytes; false when any of them cannot be read.
bool ReadEntries(const uint8_t* data, size_t size, Entries* entries) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(data, size, 0, &error);
  if (!source) return false;
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  zip_error_fini(&error);
  if (!archive) {
    zip_source_free(source);
    return false;
  }
  bool ok = true;
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  // At most 1000 entries are read; a larger package is rebuilt from its first 1000 only.
  for (zip_int64_t i = 0; ok && i < count && i < 1000; ++i) {
    zip_stat_t stat;
    const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (!name || zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0 ||
        !(stat.valid & ZIP_STAT_SIZE) || stat.size > (16u << 20)) {
      ok = false;
      break;
    }
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
    if (!file) {
      ok = false;
      break;
    }
    std::string bytes(static_cast<size_t>(stat.size), '\0');
    ok = zip_fread(file, bytes.empty() ? nullptr : &bytes[0], bytes.size()) == static_cast<zip_int64_t>(bytes.size());
    zip_fclose(file);
    entries->emplace_back(name, std::move(bytes));
  }
  zip_discard(archive);
  return ok && !entries->empty();
}

void PutLe(std::string* out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::string Deflate(const std::string& bytes) {
  z_stream stream;
  std::memset(&stream, 0, sizeof stream);
  // Uses compression level 1 and a raw deflate stream (negative window bits), because ZIP entries
  // carry no zlib header.
  if (deflateInit2(&stream, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return std::string();
  std::string out(deflateBound(&stream, bytes.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// A plain ZIP archive of the entries, each deflated, as the tools that write
// packages make them.
std::string WritePackage(const Entries& entries) {
  std::string archive;
  std::string directory;
  for (const auto& [name, bytes] : entries) {
    const uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
    const std::string packed = Deflate(bytes);
    const uint32_t offset = static_cast<uint32_t>(archive.size());
    PutLe(&archive, 0x04034b50, 4);
    PutLe(&archive, 20, 2);  // version needed
    PutLe(&archive, 0, 2);   // flags
    PutLe(&archive, 8, 2);   // deflated
    PutLe(&archive, 0, 4);   // time and date
    PutLe(&archive, crc, 4);
    PutLe(&archive, static_cast<uint32_t>(packed.size()), 4);
    PutLe(&archive, static_cast<uint32_t>(bytes.size()), 4);
    PutLe(&archive, static_cast<uint32_t>(name.size()), 2);
    PutLe(&archive, 0, 2);
    archive += name;
    archive += packed;

    PutLe(&directory, 0x02014b50, 4);
    PutLe(&directory, 20, 2);  // made by
    PutLe(&directory, 20, 2);  // version needed
    PutLe(&directory, 0, 2);
    PutLe(&directory, 8, 2);
    PutLe(&directory, 0, 4);
    PutLe(&directory, crc, 4);
    PutLe(&directory, static_cast<uint32_t>(packed.size()), 4);
    PutLe(&directory, static_cast<uint32_t>(bytes.size()), 4);
    PutLe(&directory, static_cast<uint32_t>(name.size()), 2);
    PutLe(&directory, 0, 2);  // extra
    PutLe(&directory, 0, 2);  // comment
    PutLe(&directory, 0, 2);  // disk
    PutLe(&directory, 0, 2);  // internal attributes
    PutLe(&directory, 0, 4);  // external attributes
    PutLe(&directory, offset, 4);
    directory += name;
  }
  const uint32_t directoryOffset = static_cast<uint32_t>(archive.size());
  archive += directory;
  PutLe(&archive, 0x06054b50, 4);
  PutLe(&archive, 0, 4);  // disks
  PutLe(&archive, static_cast<uint32_t>(entries.size()), 2);
  PutLe(&archive, static_cast<uint32_t>(entries.size()), 2);
  PutLe(&archive, static_cast<uint32_t>(directory.size()), 4);
  PutLe(&archive, directoryOffset, 4);
  PutLe(&archive, 0, 2);  // comment
  return archive;
}

// Grows the buffer by room so that LLVMFuzzerMutate may lengthen the text up to size plus room,
// then trims it to the length it returns. A 10-byte name with room 16 may become up to 26 bytes.
void MutateText(std::string* text, size_t room) {
  const size_t size = text->size();
  text->resize(size + room);
  const size_t got = LLVMFuzzerMutate(reinterpret_cast<uint8_t*>(&(*text)[0]), size, size + room);
  text->resize(got);
}

// The XML parts are what the readers and editors work on; the rest is
// mostly pictures.
bool IsMarkup(const std::string& name) {
  const size_t n = name.size();
  return (n >= 4 && name.compare(n - 4, 4, ".xml") == 0) || (n >= 5 && name.compare(n - 5, 5, ".rels") == 0);
}

}  // namespace

size_t MutatePackage(uint8_t* data, size_t size, size_t maxSize, unsigned int randomSeed, size_t prefix) {
  std::minstd_rand random(randomSeed);
  Entries entries;
  // One call in five, or any input whose bytes after the prefix are not a readable ZIP, falls back
  // to plain byte mutation of the whole input.
  if (size <= prefix || random() % 5 == 0 || !ReadEntries(data + prefix, size - prefix, &entries)) {
    return LLVMFuzzerMutate(data, size, maxSize);
  }
  std::vector<size_t> markup;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (IsMarkup(entries[i].first)) markup.push_back(i);
  }
  // When markup entries exist, one of them is picked seven times in eight; otherwise any entry is
  // picked.
  const size_t pick =
      markup.empty() || random() % 8 == 0 ? random() % entries.size() : markup[random() % markup.size()];
  // Of the 16 outcomes, 12 mutate the picked entry's bytes. The others rename it, remove it (but
  // never the last entry), duplicate it, or mutate the prefix bytes in place.
  switch (random() % 16) {
    case 0:
      MutateText(&entries[pick].first, 16);
      break;
    case 1:
      if (entries.size() > 1) entries.erase(entries.begin() + static_cast<long>(pick));
      break;
    case 2:
      entries.push_back(entries[pick]);
      break;
    case 3:
      if (prefix > 0) LLVMFuzzerMutate(data, prefix, prefix);
      break;
    default:
      // The room grows with the part, so a 4096-byte part may gain up to 256 + 512 = 768 bytes.
      MutateText(&entries[pick].second, 256 + entries[pick].second.size() / 8);
      break;
  }
  const std::string package = WritePackage(entries);
  // A rebuilt package that would exceed maxSize is discarded in favour of plain byte mutation of
  // the original input.
  if (prefix + package.size() > maxSize) return LLVMFuzzerMutate(data, size, maxSize);
  std::memcpy(data + prefix, package.data(), package.size());
  return prefix + package.size();
}
