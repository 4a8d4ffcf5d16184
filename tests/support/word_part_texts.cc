/*
 * Walks an open package's directory by index and passes each readable, non-empty word XML part's
 * name and bytes to the visitor, neither parsed nor converted.
 */
#include "support/word_part_texts.h"

#include <cstdint>

#include "package/package_reader.h"

void ForEachWordXmlPartText(const PackageArchive& archive,
                            const std::function<void(const std::string& name, std::string& text)>& visitor) {
  const uint64_t count = PackageEntryCount(archive);
  for (uint64_t i = 0; i < count; ++i) {
    std::string name;
    if (!PackageEntryName(archive, i, &name) || !IsWordXmlPartName(name)) continue;
    std::string text;
    // The text is handed over as a mutable string, so the visitor may change its own copy.
    if (!ExtractPackageEntry(archive, i, &text) || text.empty()) continue;
    visitor(name, text);
  }
}
