/*
 * Reads package entries by path, opening the package afresh for each read.
 */
#include "support/package_entry_bytes.h"

#include <gtest/gtest.h>

#include "package/package_reader.h"
#include "support/docx_fixture.h"

bool ReadPackageEntry(const std::string& path, const char* entryName, std::string* bytes) {
  PackageArchive archive;
  if (!OpenPackage(path, &archive)) return false;
  return ReadArchiveEntry(archive, entryName, bytes);
}

std::map<std::string, std::string> PackageEntries(const std::string& path) {
  std::map<std::string, std::string> entries;
  for (const std::string& name : ListEntries(path)) {
    std::string bytes;
    // EXPECT_TRUE records a failure without stopping the loop, and the name is still stored with
    // whatever the read left in the fresh string.
    EXPECT_TRUE(ReadPackageEntry(path, name.c_str(), &bytes)) << name;
    entries[name] = bytes;
  }
  return entries;
}
