// The word-part walk with nothing a load read for it, for tests that hold
// its answers against the tree scans or against the walk a field request
// makes; the library walks only with what its load kept.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "analysis/word_parts_walk.h"

/// The walk with the part names read here from the package's relationships
/// and every part read from the file.
WordPartsWalk WalkWordParts(const std::string& path, bool wantHiddenText, const std::atomic<bool>& stop);

/// The walk with a directory an earlier open read (may be null) and the part
/// names a load found, but no part the load read.
WordPartsWalk WalkWordParts(const std::string& path, const std::shared_ptr<const ZipDirectory>& directory,
                            const PackagePartNames& partNames, bool wantHiddenText, const std::atomic<bool>& stop);
