#include "support/package_entry_bytes.h"

#include "package/package_reader.h"

bool ReadPackageEntry(const std::string& path, const char* entryName, std::string* bytes) {
  PackageArchive archive;
  if (!OpenPackage(path, &archive)) return false;
  return ReadArchiveEntry(archive, entryName, bytes);
}
