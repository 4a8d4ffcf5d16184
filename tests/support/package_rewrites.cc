/*
 * Short forms of the three-argument RewritePackage: one passes empty removals, the other passes a
 * single edit.
 */
#include "support/package_rewrites.h"

bool RewritePackage(const std::string& packagePath, const PartEdits& edits) {
  return RewritePackage(packagePath, edits, PartRemovals());
}

bool RewritePackagePart(const std::string& packagePath, const std::string& entryName, const std::string& content) {
  PartEdits edits;
  edits[entryName] = content;
  return RewritePackage(packagePath, edits);
}
