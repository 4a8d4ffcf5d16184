/*
 * Reads the parts of an archive that is already open. FindArchivePartNames runs FindPackageParts
 * over the stored names and extracts each part it asks for from the same archive.
 * ReadArchivePartTextAs reads one entry and normalises its text as the usual part of its kind.
 */
#include "package/archive_part_names.h"

#include <new>

#include "package/package_archive_data.h"

PackagePartNames FindArchivePartNames(const PackageArchive& archive) {
  // A closed archive, or an allocation failure while searching, gives empty part names rather than
  // an exception.
  if (!archive.IsOpen()) return PackagePartNames();
  try {
    return FindPackageParts(archive.data->names, [&](const std::string& storedName, std::string* bytes) {
      const int64_t index = LocatePackageEntry(archive, storedName.c_str());
      // A name that is not found gives a negative index, so the read fails and no extraction is
      // attempted.
      return index >= 0 && ExtractPackageEntry(archive, static_cast<uint64_t>(index), bytes);
    });
  } catch (const std::bad_alloc&) {
    return PackagePartNames();
  }
}

bool ReadArchivePartTextAs(const PackageArchive& archive, const std::string& storedName, const char* usualName,
                           std::string* text) {
  std::string bytes;
  if (!text || storedName.empty() || !ReadArchiveEntry(archive, storedName.c_str(), &bytes)) return false;
  try {
    NormalizePartText(usualName, &bytes);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // text is replaced only on success; every failure leaves it as it was.
  text->swap(bytes);
  return true;
}
