// One entry's stored bytes by the package's path, for tests that look at a
// single entry; the library reads its entries from one open archive.
#pragma once

#include <map>
#include <string>

/// OpenPackage followed by ReadArchiveEntry (the name found ignoring ASCII
/// letter case): false when either fails.
bool ReadPackageEntry(const std::string& path, const char* entryName, std::string* bytes);

/// Every entry's bytes by name; an entry that cannot be read fails the
/// calling test (and is left out).
std::map<std::string, std::string> PackageEntries(const std::string& path);
