#include "editing/staged_package.h"

#include <set>

#include "package/package_reader.h"
#include "text/ascii.h"

bool ReadStagedEntry(const StagedPackage& package, const char* entryName, std::string* text) {
  PackageArchive archive;
  if (!OpenPackage(package.path, &archive)) return false;
  // The stored entry the reader would find decides, even when a text is
  // staged under another spelling of its name: the rewrite keeps stored
  // entries in front of added ones.
  const int64_t index = LocatePackageEntry(archive, entryName);
  if (index >= 0) {
    std::string storedName;
    if (!PackageEntryName(archive, static_cast<uint64_t>(index), &storedName)) return false;
    const auto staged = package.edits.find(storedName);
    if (staged != package.edits.end()) {
      *text = staged->second;
      return true;
    }
    return ExtractPackageEntry(archive, static_cast<uint64_t>(index), text);
  }
  // Added entries follow in byte order of name, as the rewrite adds them.
  for (const auto& [name, staged] : package.edits) {
    if (EqualsIgnoringAsciiCase(name, entryName)) {
      *text = staged;
      return true;
    }
  }
  return false;
}

bool ForEachStagedWordPart(const StagedPackage& package,
                           const std::function<void(const std::string& name, std::string& text)>& visitor) {
  std::set<std::string> stored;
  PackageArchive archive;
  if (!OpenPackage(package.path, &archive)) return false;
  for (uint64_t i = 0, count = PackageEntryCount(archive); i < count; ++i) {
    std::string name;
    if (!PackageEntryName(archive, i, &name)) continue;
    stored.insert(name);
    if (!IsWordXmlPartName(name)) continue;
    // The visitor may take the text over; a staged text stays staged.
    const auto staged = package.edits.find(name);
    std::string text;
    if (staged != package.edits.end()) {
      text = staged->second;
    } else if (!ExtractPackageEntry(archive, i, &text)) {
      continue;
    }
    if (!text.empty()) visitor(name, text);
  }
  for (const auto& [name, staged] : package.edits) {
    if (stored.count(name) || !IsWordXmlPartName(name) || staged.empty()) continue;
    std::string text = staged;
    visitor(name, text);
  }
  return true;
}

void StagePart(StagedPackage* package, const std::string& name, std::string text) {
  package->edits[name] = std::move(text);
}

bool WriteStagedPackage(const StagedPackage& package) {
  if (package.edits.empty()) return true;
  return RewritePackage(package.path, package.edits);
}
