#include "physical_limit.h"

#include <zip.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

bool IsNeededPart(const char* name) {
  if (std::strncmp(name, "docProps/", 9) == 0) return true;
  return std::strncmp(name, "word/", 5) == 0 && std::strstr(name, ".xml") != nullptr;
}

// Calls `visit` with the index and stat of every needed part.
bool ForEachNeededPart(const std::string& path,
                       const std::function<void(zip_t*, zip_uint64_t, const zip_stat_t&)>& visit) {
  int error = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY, &error);
  if (!zip) return false;
  const zip_int64_t count = zip_get_num_entries(zip, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    if (zip_stat_index(zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &stat) != 0 || !stat.name) continue;
    if (IsNeededPart(stat.name)) visit(zip, static_cast<zip_uint64_t>(i), stat);
  }
  zip_discard(zip);
  return true;
}

}  // namespace

uint64_t InflateNeededParts(const std::string& path) {
  uint64_t total = 0;
  // Every byte inflated once into one reused buffer: nothing is kept and no
  // fresh memory is touched, which for a large part would cost more than
  // inflating it.
  static std::vector<char> buffer(256 * 1024);
  ForEachNeededPart(path, [&](zip_t* zip, zip_uint64_t index, const zip_stat_t&) {
    zip_file_t* file = zip_fopen_index(zip, index, 0);
    if (!file) return;
    zip_int64_t n;
    while ((n = zip_fread(file, buffer.data(), buffer.size())) > 0) total += static_cast<uint64_t>(n);
    zip_fclose(file);
  });
  return total;
}

uint64_t LargestNeededPart(const std::string& path) {
  uint64_t largest = 0;
  ForEachNeededPart(path, [&](zip_t*, zip_uint64_t, const zip_stat_t& stat) {
    if (stat.size > largest) largest = stat.size;
  });
  return largest;
}

uint64_t WordXmlBytes(const std::string& path) {
  uint64_t total = 0;
  ForEachNeededPart(path, [&](zip_t*, zip_uint64_t, const zip_stat_t& stat) {
    if (std::strncmp(stat.name, "word/", 5) == 0) total += stat.size;
  });
  return total;
}
