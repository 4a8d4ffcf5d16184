/*
 * Reads one part's normalised text by path, opening the package for that one read.
 */
#include "support/package_part_text.h"

#include "package/archive_part_names.h"
#include "package/package_reader.h"

bool ReadArchivePartText(const PackageArchive& archive, const char* entryName, std::string* text) {
  // A null name gives false without any read.
  return entryName && ReadArchivePartTextAs(archive, entryName, entryName, text);
}

bool ReadPackagePartText(const std::string& path, const char* entryName, std::string* text) {
  PackageArchive archive;
  if (!OpenPackage(path, &archive)) return false;
  return ReadArchivePartText(archive, entryName, text);
}
