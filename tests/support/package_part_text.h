// One part's normalised text by the package's path, for tests that read a
// single part; the library reads its parts from one open archive.
#pragma once

#include <string>

class PackageArchive;

/// An entry of an open archive, read and normalised as every part text is:
/// ReadArchivePartTextAs with the entry's own name as the part's kind.
bool ReadArchivePartText(const PackageArchive& archive, const char* entryName, std::string* text);

/// OpenPackage followed by ReadArchivePartText: false when either fails.
bool ReadPackagePartText(const std::string& path, const char* entryName, std::string* text);
