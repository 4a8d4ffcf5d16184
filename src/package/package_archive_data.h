// What an open PackageArchive holds; shared by the reader and the rewriter,
// which copies entries straight out of the open source archive.
#pragma once

#include <zip.h>

#include <string>
#include <vector>

struct PackageArchiveData {
  PackageArchiveData() = default;
  PackageArchiveData(const PackageArchiveData&) = delete;
  PackageArchiveData& operator=(const PackageArchiveData&) = delete;
  ~PackageArchiveData() {
    if (zip) zip_discard(zip);
  }
  zip_t* zip = nullptr;
  std::vector<std::string> names;  ///< stored names by entry index
};
