// Turning the paths of a command line into the list of documents to show.
#pragma once

#include <string>
#include <vector>

/// One document to read: the path as shown to the user and the full path
/// handed to the plug-in (both UTF-8).
struct DocumentFile {
  std::string shownPath;
  std::string fullPath;
};

/// A path that named no document, with the reason ("no such file", ...).
struct PathProblem {
  std::string path;
  std::string reason;
  bool usage = false;  // a mistake on the command line (a folder without -r)
};

/// Files are taken as named; folders are walked, with `recursive` only, for
/// their Word documents and templates (.docx, .docm, .dotx, .dotm, letter
/// case ignored) in sorted order.
void CollectDocuments(const std::vector<std::string>& paths, bool recursive, std::vector<DocumentFile>* documents,
                      std::vector<PathProblem>* problems);

/// The full form of a path for the plug-in (UTF-8).
std::string FullPath(const std::string& path);

/// Whether the path survives the trip to UTF-16 and back; a POSIX name that
/// is not UTF-8 does not, and the plug-in's wide export cannot reach it.
bool HasUtf16Form(const std::string& path);
