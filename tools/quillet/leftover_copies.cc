/*
 * Finds a file beside a document whose name ends in .tmp, that IsTemporaryPackageNameOf matches to
 * the document's name and that passes the package check, and reports it in the form the user typed
 * the path. Folder listings are cached in temporaryNames_, so each folder is read once per
 * LeftoverCopies object.
 */
#include "quillet/leftover_copies.h"

#include <filesystem>

#include "package/temporary_package_name.h"
#include "quillet/edit_obstacles.h"
#include "quillet/package_check.h"
#include "quillet/path_utf8.h"
#include "text/ascii.h"

namespace fs = std::filesystem;

namespace {

// Matches .tmp in any letter case; a folder that cannot be opened gives an empty list, and an
// error while iterating keeps what was gathered.
std::vector<std::string> TemporaryNamesIn(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = Utf8Of(it->path().filename());
    if (EndsWithIgnoringAsciiCase(name, ".tmp")) names.push_back(name);
  }
  return names;
}

#if defined(_WIN32)
// Either separator may appear in a Windows path the user typed, so the shown path is cut after the
// last of both.
const char kSeparators[] = "/\\";
#else
const char kSeparators[] = "/";
#endif

}  // namespace

std::string LeftoverCopies::CompleteCopyBeside(const DocumentFile& shown) {
  const std::string& documentPath = shown.fullPath;
  const fs::path document = fs::u8path(documentPath);
  const std::string folder = Utf8Of(document.parent_path());
  // Keyed by folder text; a temporary file that appears after the first listing is not seen.
  auto listed = temporaryNames_.find(folder);
  if (listed == temporaryNames_.end()) {
    listed = temporaryNames_.emplace(folder, TemporaryNamesIn(document.parent_path())).first;
  }
  const std::string name = Utf8Of(document.filename());
  for (const std::string& candidate : listed->second) {
    if (!IsTemporaryPackageNameOf(name, candidate)) continue;
    const std::string path = Utf8Of(document.parent_path() / fs::u8path(candidate));
    // A copy cut short is no document; only a whole package is worth a word.
    if (!DocumentFileProblem(path).empty()) continue;
    // A held edit lock makes any candidate part of a change in progress, so the search stops with
    // nothing to report.
    if (EditLockHeld(documentPath)) return "";
    // Shown path docs/a.docx with candidate a.docx.1.2.tmp gives docs/a.docx.1.2.tmp; a bare
    // a.docx gives just the candidate.
    const size_t slash = shown.shownPath.find_last_of(kSeparators);
    return (slash == std::string::npos ? "" : shown.shownPath.substr(0, slash + 1)) + candidate;
  }
  return "";
}
