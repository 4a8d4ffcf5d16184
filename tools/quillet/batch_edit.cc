#include "quillet/batch_edit.h"

#include <cstdio>
#include <filesystem>
#include <set>

#include "quillet/progress_line.h"
#include "quillet/report.h"
#include "quillet/scratch_copy.h"

namespace {

std::string Count(size_t number, const char* what) { return std::to_string(number) + " " + what; }

}  // namespace

// A run over one named document says only what happened to it, as the
// single-document commands always did; anything more gets a summary.
bool NamesOneDocument(const BatchTarget& target) {
  if (target.paths.size() != 1) return false;
  std::error_code ec;
  return !std::filesystem::is_directory(std::filesystem::u8path(target.paths[0]), ec);
}

int RunBatchEdit(const BatchTarget& target, const DocumentEditor& editor) {
  std::vector<DocumentFile> documents;
  std::vector<PathProblem> problems;
  CollectDocuments(target.paths, target.recursive, &documents, &problems);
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
  size_t changed = 0, unchanged = 0, failed = 0, missed = 0;
  for (const PathProblem& problem : problems) {
    ReportProblem(problem.path, problem.reason);
    ++failed;
  }

  // The same document named twice (or found in two walks) is changed once.
  std::set<std::string> seen;
  ProgressLine progress(target.dryRun ? "trying" : "changing", documents.size());
  int exitCode = kExitSuccess;
  for (size_t d = 0; d < documents.size(); ++d) {
    const DocumentFile& document = documents[d];
    if (!seen.insert(document.fullPath).second) continue;
    progress.Show(d);
    DocumentEdit edit;
    ScratchCopy copy;
    std::string problem;
    if (!target.dryRun) {
      edit = editor(document, document.fullPath);
    } else if (copy.Make(document.fullPath, &problem)) {
      edit = editor(document, copy.path());
    } else {
      edit.result = DocumentEdit::kFailed;
      edit.text = problem;
    }
    progress.Clear();
    if (edit.missed) {
      ++missed;
      if (!many) edit.result = DocumentEdit::kFailed;
    }
    switch (edit.result) {
      case DocumentEdit::kChanged:
        ++changed;
        WriteOutput(document.shownPath + ": " + edit.text + (target.dryRun ? " (dry run: not written)" : "") + "\n");
        break;
      case DocumentEdit::kUnchanged:
        ++unchanged;
        WriteOutput(document.shownPath + ": " + edit.text + "\n");
        break;
      case DocumentEdit::kFailed:
        ++failed;
        ReportProblem(document.shownPath, edit.text);
        break;
    }
    std::fflush(stdout);
    if (edit.refusedForAll) {
      // Every further document would be refused the same way.
      if (many && d + 1 < documents.size()) ReportMessage("the other documents were not tried");
      exitCode = kExitUsage;
      break;
    }
  }
  progress.Clear();

  if (many) {
    WriteOutput(Count(changed, target.dryRun ? "would change" : "changed") + ", " + Count(unchanged, "unchanged") +
                ", " + Count(failed, "failed") + (target.dryRun ? "; nothing was written (dry run)" : "") + "\n");
    if (exitCode == kExitSuccess && !target.missedByAll.empty() && missed > 0 && changed == 0 && missed == unchanged) {
      // Most likely a misspelt name, which a script must be able to see.
      ReportMessage(target.missedByAll);
      exitCode = kExitProblem;
    }
  }
  if (exitCode == kExitSuccess && failed > 0) exitCode = kExitProblem;
  return exitCode;
}
