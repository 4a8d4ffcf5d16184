#include "support/whole_word_parts_walk.h"

#include <vector>

#include "package/archive_part_names.h"
#include "package/package_reader.h"

WordPartsWalk WalkWordParts(const std::string& path, bool wantHiddenText, const std::atomic<bool>& stop) {
  // A file that cannot be opened here cannot be opened by the walk either,
  // which then answers as for any unreadable package.
  PackagePartNames names;
  {
    PackageArchive archive;
    if (OpenPackageForFields(path, nullptr, &archive)) names = FindArchivePartNames(archive);
  }
  return WalkWordParts(path, nullptr, names, wantHiddenText, stop);
}

WordPartsWalk WalkWordParts(const std::string& path, const std::shared_ptr<const ZipDirectory>& directory,
                            const PackagePartNames& partNames, bool wantHiddenText, const std::atomic<bool>& stop) {
  return WalkWordParts(path, directory, partNames, std::vector<WalkedPart>(), wantHiddenText, stop);
}
