#include "support/package_part_text.h"

#include "package/package_reader.h"

bool ReadPackagePartText(const std::string& path, const char* entryName, std::string* text) {
  PackageArchive archive;
  if (!OpenPackage(path, &archive)) return false;
  return ReadArchivePartText(archive, entryName, text);
}
