// The part names of an open package, read through its relationships.
#pragma once

#include "package/package_reader.h"
#include "package/package_relationships.h"

/// FindPackageParts over an open archive: the relationships parts are
/// inflated from it, no further open of the file.
PackagePartNames FindArchivePartNames(const PackageArchive& archive);

/// The entry `storedName`, read and normalised as the part of its kind
/// (`usualName`, such as docProps/core.xml) is, whatever name it is stored
/// under: core properties in a .psmdcp entry are XML all the same.
bool ReadArchivePartTextAs(const PackageArchive& archive, const std::string& storedName, const char* usualName,
                           std::string* text);
