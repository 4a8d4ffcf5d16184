/*
 * Finds the main document's part name from the package's relationships and passes it to the
 * two-argument hidden-text read.
 */
#include "support/main_document_hidden_text.h"

#include "analysis/word_parts_walk.h"
#include "package/archive_part_names.h"
#include "package/package_reader.h"

bool ReadMainDocumentHiddenText(const std::string& path) {
  PackageArchive archive;
  if (!OpenPackageForFields(path, nullptr, &archive)) return false;
  return ReadMainDocumentHiddenText(path, FindArchivePartNames(archive).mainDocument);
}
