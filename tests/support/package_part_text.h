// One part's normalised text by the package's path, for tests that read a
// single part; the library reads its parts from one open archive.
#pragma once

#include <string>

/// OpenPackage followed by ReadArchivePartText: false when either fails.
bool ReadPackagePartText(const std::string& path, const char* entryName, std::string* text);
