// The new texts of a document's parts, gathered by the editors before one
// rewrite puts them in place. A document whose change takes several steps
// (a scrub: a setting, four people, every author) is then written once, with
// all of its changes or none of them; a single change is the same path with
// one step.
#pragma once

#include <functional>
#include <string>

#include "package/package_relationships.h"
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
  std::string path;         ///< the document, as its edit lock resolved it
  PartEdits edits;          ///< entry name as the rewrite stores it -> its complete new text
  PartRemovals removals{};  ///< stored entry names the rewrite leaves out
};

/// An entry as the document would hold it once the staged texts are
/// written: found as LocatePackageEntry finds it (letter case ignored, the
/// first stored entry first), with the staged text in place of the stored
/// one; an entry only staged counts as added behind the stored ones. False
/// when there is no such entry or it cannot be read.
bool ReadStagedEntry(const StagedPackage& package, const char* entryName, std::string* text);

/// Every non-empty word XML part as the document would hold it once the
/// staged texts are written, by its stored name: those under word/ and,
/// wherever they live, the main document and the XML parts its
/// relationships name. False (nothing visited) when the package cannot be
/// opened.
bool ForEachStagedWordPart(const StagedPackage& package,
                           const std::function<void(const std::string& name, std::string& text)>& visitor);

/// Where the package keeps its parts, read through its relationships as
/// the document would hold them once the staged texts are written; empty
/// names when the package cannot be opened.
PackagePartNames StagedPartNames(const StagedPackage& package);

/// A part an edit reads to change it, or the part it would create.
struct StagedPart {
  std::string entry;     ///< where it is, or where a new one goes
  std::string text;      ///< its text as staged so far, or the empty part Word writes
  bool created = false;  ///< the package lacks it: StageNewPart must put it in
};

/// The part that `usualName` (docProps/core.xml, docProps/app.xml,
/// word/settings.xml, word/comments.xml, word/document.xml) stands for: the
/// part the relationships name, else the entry of the usual name. When the
/// package lacks it, the core properties, the extended properties and the
/// settings are made as Word makes them (an empty root with Word's
/// namespaces, under Word's name: docProps/core.xml, docProps/app.xml, or
/// settings.xml beside the main document). False when the package cannot
/// be read, or the part is missing and is not one of those.
bool ReadStagedPartOrNew(const StagedPackage& package, const char* usualName, StagedPart* part);

/// Stages a part: a part read is staged as StagePart does; a created one
/// also gets its relationship (in _rels/.rels, or in the main document's
/// relationships part for the settings, which is made when missing) and
/// its content-type override, each a text spliced into its part so that
/// every other byte stays. False, with nothing staged, when either cannot
/// be added (no relationships or content types root to add to).
bool StageReadPart(StagedPackage* package, const char* usualName, StagedPart part);

/// Runs `transform` over every word part as staged so far, each as UTF-8
/// text (a part stored as UTF-16 converted), except the parts `skip` names,
/// and gathers the texts it changed into *edits without staging them. False
/// when the package cannot be opened or `transform` refused a part (kFailed
/// or kRefused): the caller then stages nothing, so that no document is left
/// with the change made in some parts and not in others.
bool TransformStagedWordParts(const StagedPackage& package, const std::function<bool(const std::string& name)>& skip,
                              const std::function<ChangeResult(std::string* text)>& transform, PartEdits* edits);

/// Stages `text` as the new content of entry `name`, in place of any text
/// staged for it before. Later reads see it.
void StagePart(StagedPackage* package, const std::string& name, std::string text);

/// Stages the removal of the stored entry `name` (and drops any text staged
/// for it): reads no longer find it, and the rewrite leaves it out.
void RemoveStagedPart(StagedPackage* package, const std::string& name);

/// Writes every staged text with one rewrite. True when the document was
/// replaced, or when nothing was staged (the file is not touched then);
/// false leaves it byte-identical.
bool WriteStagedPackage(const StagedPackage& package);
