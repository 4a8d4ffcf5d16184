// What an open PackageArchive holds; shared by the reader and the rewriter,
// which copies entries straight out of the open source archive.
#pragma once

#include <zip.h>

#include <memory>
#include <string>
#include <vector>

#include "package/exact_package.h"

/// The stdio buffer size for package files, read or written.
constexpr size_t kPackageFileBufferSize = 64 * 1024;

struct PackageArchiveData {
  PackageArchiveData() = default;
  PackageArchiveData(const PackageArchiveData&) = delete;
  PackageArchiveData& operator=(const PackageArchiveData&) = delete;
  ~PackageArchiveData() {
    if (zip) zip_discard(zip);
  }
  /// The stdio buffer of the package file: freed only after the archive,
  /// which closes the file, is gone.
  std::unique_ptr<char[]> fileBuffer;
  zip_t* zip = nullptr;
  /// Set instead of zip for a package opened for field reads.
  std::unique_ptr<ExactPackage> exact;
  std::vector<std::string> names;  ///< stored names by entry index
};
