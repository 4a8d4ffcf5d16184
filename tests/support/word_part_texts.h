// The stored bytes of every word XML part of an open package, unparsed, for
// tests that look at what an edit left in each; the library's walk reads the
// parts its relationships name, in pieces.
#pragma once

#include <functional>
#include <string>

class PackageArchive;

/// Visits, in directory order, the name and whole bytes of every entry
/// IsWordXmlPartName accepts; entries that cannot be read or are empty are
/// skipped.
void ForEachWordXmlPartText(const PackageArchive& archive,
                            const std::function<void(const std::string& name, std::string& text)>& visitor);
