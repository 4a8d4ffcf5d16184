// The new texts of a document's parts, gathered by the editors before one
// rewrite puts them in place. A document whose change takes several steps
// (a scrub: a setting, four people, every author) is then written once, with
// all of its changes or none of them; a single change is the same path with
// one step.
#pragma once

#include <functional>
#include <string>

#include "package/package_rewriter.h"

/// What staging a change did.
enum class ChangeResult {
  kStaged,     ///< a new part text waits for the rewrite
  kUnchanged,  ///< nothing to write: the value is already there
  kFailed,     ///< nothing staged: unreadable package or part, or an element the writer cannot place
  kRefused,    ///< a value with no form in the part
};

/// A document and the part texts staged for it. The caller holds the
/// document's edit lock, so the package read here is the one the rewrite
/// replaces.
struct StagedPackage {
  std::string path;  ///< the document, as its edit lock resolved it
  PartEdits edits;   ///< entry name as the rewrite stores it -> its complete new text
};

/// An entry as the document would hold it once the staged texts are
/// written: found as ReadPackageEntry finds it (letter case ignored, the
/// first stored entry first), with the staged text in place of the stored
/// one; an entry only staged counts as added behind the stored ones. False
/// when there is no such entry or it cannot be read.
bool ReadStagedEntry(const StagedPackage& package, const char* entryName, std::string* text);

/// Every non-empty word XML part as the document would hold it once the
/// staged texts are written, by its stored name. False (nothing visited)
/// when the package cannot be opened.
bool ForEachStagedWordPart(const StagedPackage& package,
                           const std::function<void(const std::string& name, std::string& text)>& visitor);

/// Stages `text` as the new content of entry `name`, in place of any text
/// staged for it before. Later reads see it.
void StagePart(StagedPackage* package, const std::string& name, std::string text);

/// Writes every staged text with one rewrite. True when the document was
/// replaced, or when nothing was staged (the file is not touched then);
/// false leaves it byte-identical.
bool WriteStagedPackage(const StagedPackage& package);
