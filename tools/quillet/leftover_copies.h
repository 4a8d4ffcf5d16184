// A change cut short by SIGKILL or a power cut (or an in-place copy that
// failed twice) can leave the complete new package beside the document
// under its temporary name, which no command opens. Whoever reads or
// changes the document is told, so that the copy is not lost unseen.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "quillet/file_walk.h"

class LeftoverCopies {
 public:
  /// The path of a complete new package that an interrupted change left
  /// beside the document, in the form the user named the document in; ""
  /// when there is none, or when another editor is at work on the document
  /// right now (its copy is no leftover). Each folder is listed once per run.
  std::string CompleteCopyBeside(const DocumentFile& document);

 private:
  std::map<std::string, std::vector<std::string>> temporaryNames_;  // folder -> its names ending in ".tmp"
};
