// One change applied to many documents, one at a time: a line for each
// document, a summary, and an exit code that says whether any failed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "quillet/file_walk.h"

/// How one document came out of a change.
struct DocumentEdit {
  enum Result { kChanged, kUnchanged, kFailed };
  Result result = kUnchanged;
  /// What changed, what stayed, or why it failed; without the path.
  std::string text;
  /// The change named something the document does not hold (an author to
  /// rename): unchanged among many documents, a failure when it is the only
  /// one, and a failure of the run when no document held it.
  bool missed = false;
  /// A refusal every document would meet (a field that cannot be changed, a
  /// value out of range): the run stops there, as a command-line mistake.
  bool refusedForAll = false;
  /// The plug-in answered that the file could not be changed (not that it
  /// refused the field or the value).
  bool fileError = false;
};

/// The documents a command was given, and how to treat them.
struct BatchTarget {
  std::vector<std::string> paths;
  bool recursive = false;
  /// Symbolic links inside walked folders are followed.
  bool followLinks = false;
  /// Every change is made on a private copy and thrown away.
  bool dryRun = false;
  /// Said when every document missed (see DocumentEdit::missed).
  std::string missedByAll;
};

/// Whether the target is one document named as a file, which gets the
/// plain output of a single change (no summary).
bool NamesOneDocument(const BatchTarget& target);

/// Changes one document. `edited` is the full path of the file to change:
/// the document itself, or in a dry run its private copy. Nothing is
/// printed; the result says what happened.
using DocumentEditor = std::function<DocumentEdit(const DocumentFile& document, const std::string& edited)>;

/// Collects the documents (folders walked with `recursive`, each file once
/// however many names reach it), runs the editor on each and reports. A
/// mistake in the paths (a folder without -r) stops the run before any
/// document is changed. An interruption stops it between two documents.
/// Returns 0 when nothing failed, 1 when a document failed, 64 for a
/// mistake on the command line, 128 + the signal when interrupted.
int RunBatchEdit(const BatchTarget& target, const DocumentEditor& editor);
