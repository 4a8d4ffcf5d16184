// Turning the paths of a command line into the list of documents to show.
#pragma once

#include <string>
#include <vector>

#include "quillet/file_stamp.h"

/// One document to read: the path as shown to the user, the full path
/// handed to the plug-in (both UTF-8) and the file it named when found.
struct DocumentFile {
  std::string shownPath;
  std::string fullPath;
  bool stampKnown = false;
  FileStamp stamp;
};

/// A path that named no document, with the reason ("no such file", ...).
struct PathProblem {
  std::string path;
  std::string reason;
  bool usage = false;    // a mistake on the command line (a folder without -r)
  bool skipped = false;  // left out on purpose (a link not followed): said, not a failure
};

/// How folders are walked.
struct WalkOptions {
  bool recursive = false;  // folders are walked only when asked
  /// Symbolic links met inside a walked folder are followed (with loops
  /// detected); otherwise they are listed as skipped, so that a link planted
  /// in a shared folder cannot steer a change onto a file outside it.
  bool followLinks = false;
};

/// Files are taken as named (a link named on the command line is followed);
/// folders are walked, with `recursive` only, for their Word documents and
/// templates (.docx, .docm, .dotx, .dotm, letter case ignored) in sorted
/// order. A folder that cannot be read is a problem, never passed over.
void CollectDocuments(const std::vector<std::string>& paths, const WalkOptions& options,
                      std::vector<DocumentFile>* documents, std::vector<PathProblem>* problems);

/// The full form of a path for the plug-in (UTF-8), resolved as the system
/// resolves it; the lexical form only when the path names nothing.
std::string FullPath(const std::string& path);

/// Whether the path survives the trip to UTF-16 and back; a POSIX name that
/// is not UTF-8 does not, and the plug-in's wide export cannot reach it.
bool HasUtf16Form(const std::string& path);
