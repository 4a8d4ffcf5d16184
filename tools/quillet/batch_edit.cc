#include "quillet/batch_edit.h"

#include <cstdio>
#include <filesystem>
#include <set>
#include <utility>

#include "quillet/console.h"
#include "quillet/edit_obstacles.h"
#include "quillet/file_stamp.h"
#include "quillet/interruption.h"
#include "quillet/leftover_copies.h"
#include "quillet/package_check.h"
#include "quillet/progress_line.h"
#include "quillet/report.h"
#include "quillet/scratch_copy.h"
#include "quillet/visible_text.h"

namespace fs = std::filesystem;

namespace {

std::string Count(size_t number, const char* what) { return std::to_string(number) + " " + what; }

/// The tally of a run, in the words of its summary line.
struct Tally {
  size_t changed = 0, unchanged = 0, failed = 0, skipped = 0, missed = 0;

  std::string Text(bool dryRun) const {
    std::string text = Count(changed, dryRun ? "would change" : "changed") + ", " + Count(unchanged, "unchanged") +
                       ", " + Count(failed, "failed");
    if (skipped > 0) text += ", " + Count(skipped, "skipped");
    return text;
  }
};

// A dry run's change is made on a private copy, which has neither the
// folder, nor the flags, nor the lock of the document. Where the document
// has such an obstacle, the copy is made read-only, so that the plug-in
// refuses the change as it would refuse the document's, and the refusal is
// explained by the document (ScratchCopy::DocumentOf): the dry run fails
// where the real run would, in the same words.
DocumentEdit TryOnCopy(const DocumentFile& document, const DocumentEditor& editor) {
  DocumentEdit edit;
  ScratchCopy copy;
  std::string problem;
  if (!copy.Make(document.fullPath, &problem)) {
    edit.result = DocumentEdit::kFailed;
    edit.text = problem;
    return edit;
  }
  const bool obstacle = !EditObstacle(document.fullPath).empty();
  if (obstacle) copy.MakeReadOnly();
  edit = editor(document, copy.path());
  if (!obstacle && edit.result == DocumentEdit::kFailed && edit.fileError &&
      DocumentChangeProblem(document.fullPath).empty()) {
    // The copy failed where the document shows no reason to: the folder
    // for temporary files is to blame, not the document.
    edit.text = "the trial change on a private copy in " + copy.folderOfCopies() +
                " failed (is that folder full?); the document itself was not tried";
  }
  return edit;
}

// A change the plug-in could not make while the file changed under it:
// another program saved the document after it was read. The plug-in then
// writes nothing; what the other program saved stays.
DocumentEdit ChangeOnDocument(const DocumentFile& document, const DocumentEditor& editor) {
  FileStamp before;
  const bool known = ReadFileStamp(document.fullPath, &before);
  DocumentEdit edit = editor(document, document.fullPath);
  FileStamp after;
  if (edit.result == DocumentEdit::kFailed && edit.fileError && known &&
      (!ReadFileStamp(document.fullPath, &after) || !IsSameVersion(before, after))) {
    edit.text =
        "changed by another program during the edit; nothing was written, and what the other program "
        "saved stays (run the command again to change the new version)";
  }
  return edit;
}

}  // namespace

// A run over one named document says only what happened to it, as the
// single-document commands always did; anything more gets a summary.
bool NamesOneDocument(const BatchTarget& target) {
  if (target.paths.size() != 1) return false;
  std::error_code ec;
  return !fs::is_directory(fs::u8path(target.paths[0]), ec);
}

int RunBatchEdit(const BatchTarget& target, const DocumentEditor& editor) {
  std::vector<DocumentFile> documents;
  std::vector<PathProblem> problems;
  WalkOptions walk;
  walk.recursive = target.recursive;
  walk.followLinks = target.followLinks;
  CollectDocuments(target.paths, walk, &documents, &problems);
  bool usage = false;
  for (const PathProblem& problem : problems) usage = usage || problem.usage;
  if (usage) {
    // Half a run is worse than none: the user fixes the command and runs it
    // again over all documents.
    for (const PathProblem& problem : problems) ReportProblem(problem.path, problem.reason);
    ReportMessage("nothing was changed");
    return kExitUsage;
  }
  const bool many = !NamesOneDocument(target);
  Tally tally;
  for (const PathProblem& problem : problems) {
    ReportProblem(problem.path, problem.reason);
    ++(problem.skipped ? tally.skipped : tally.failed);
  }

  // The same file named twice, found in two walks or reached through a link
  // and a hard link is changed once, under the first name that reached it.
  std::vector<const DocumentFile*> distinct;
  std::set<std::pair<uint64_t, uint64_t>> seenFiles;
  std::set<std::string> seenPaths;
  for (const DocumentFile& document : documents) {
    const bool first = document.stampKnown ? seenFiles.insert({document.stamp.device, document.stamp.inode}).second
                                           : seenPaths.insert(document.fullPath).second;
    if (first) distinct.push_back(&document);
  }
  ProgressLine progress(target.dryRun ? "trying" : "changing", distinct.size());
  LeftoverCopies leftovers;
  int exitCode = kExitSuccess;
  size_t done = 0;
  for (size_t d = 0; d < distinct.size() && !Interrupted(); ++d) {
    const DocumentFile& document = *distinct[d];
    progress.Show(d);
    const std::string leftover = leftovers.CompleteCopyBeside(document);
    if (!leftover.empty()) {
      progress.Clear();
      ReportProblem(document.shownPath, "a complete new copy from an interrupted change is beside it: " + leftover);
    }
    DocumentEdit edit = target.dryRun ? TryOnCopy(document, editor) : ChangeOnDocument(document, editor);
    ++done;
    progress.Clear();
    if (edit.missed) {
      ++tally.missed;
      if (!many) edit.result = DocumentEdit::kFailed;
    }
    const std::string shown = VisibleText(document.shownPath + ": " + edit.text);
    switch (edit.result) {
      case DocumentEdit::kChanged:
        ++tally.changed;
        WriteOutput(shown + (target.dryRun ? " (dry run: not written)" : "") + "\n");
        break;
      case DocumentEdit::kUnchanged:
        ++tally.unchanged;
        WriteOutput(shown + "\n");
        break;
      case DocumentEdit::kFailed:
        ++tally.failed;
        ReportProblem(document.shownPath, edit.text);
        break;
    }
    FlushStream(Stream::kOutput);
    if (edit.refusedForAll) {
      // Every further document would be refused the same way.
      if (many && d + 1 < distinct.size()) ReportMessage("the other documents were not tried");
      exitCode = kExitUsage;
      break;
    }
  }
  progress.Clear();

  if (Interrupted()) {
    // What was done is said in full: every changed document has its line
    // above, and this one says where the run stopped.
    ReportMessage("interrupted after " + std::to_string(done) + " of " + std::to_string(distinct.size()) +
                  " documents: " + tally.Text(target.dryRun) +
                  (target.dryRun ? "; nothing was written (dry run)" : ""));
    return InterruptedExitCode();
  }
  if (many) {
    WriteOutput(tally.Text(target.dryRun) + (target.dryRun ? "; nothing was written (dry run)" : "") + "\n");
    if (exitCode == kExitSuccess && !target.missedByAll.empty() && tally.missed > 0 && tally.changed == 0 &&
        tally.missed == tally.unchanged) {
      // Most likely a misspelt name, which a script must be able to see.
      ReportMessage(target.missedByAll);
      exitCode = kExitProblem;
    }
  }
  if (exitCode == kExitSuccess && tally.failed > 0) exitCode = kExitProblem;
  return exitCode;
}
