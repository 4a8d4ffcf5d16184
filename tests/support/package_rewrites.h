// Rewrites of a package with edits only, or with one edited part: the short
// forms the rewriter's tests use.
#pragma once

#include <string>

#include "package/package_rewriter.h"

/// RewritePackage with nothing removed.
bool RewritePackage(const std::string& packagePath, const PartEdits& edits);

/// RewritePackage with the single pair entryName to content.
bool RewritePackagePart(const std::string& packagePath, const std::string& entryName, const std::string& content);
