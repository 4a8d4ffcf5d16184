// Reading one part's normalised text by path, for the tests; the load reads
// its parts from one open archive.
#pragma once

#include <string>

/// ReadPackageEntry followed by the text normalisation.
bool ReadPackagePartText(const std::string& path, const char* entryName, std::string* text);
