// A private copy of a document for changes that must not reach the document
// itself: a dry run makes every change on such a copy, and tells from it
// what the real run would do.
#pragma once

#include <string>

class ScratchCopy {
 public:
  ScratchCopy() = default;
  ScratchCopy(const ScratchCopy&) = delete;
  ScratchCopy& operator=(const ScratchCopy&) = delete;
  /// Removes the copy and its folder.
  ~ScratchCopy();

  /// Copies the document (full UTF-8 path) into a new folder only the user
  /// may enter, under the system's folder for temporary files; the copy
  /// keeps the document's file name and its permissions, so that a change
  /// the document would refuse is refused by the copy too, unless
  /// `writable` asks for a copy the user may always change. On failure
  /// `problem` says why and nothing is left behind.
  bool Make(const std::string& document, std::string* problem, bool writable = false);

  /// The copy's full UTF-8 path; "" before a successful Make.
  const std::string& path() const { return path_; }

  /// The system's folder for temporary files that holds the copy's own
  /// folder; "" before a successful Make.
  std::string folderOfCopies() const;

  /// Takes the write permission from the copy, so that a change of it is
  /// refused.
  void MakeReadOnly();

  /// The document a live copy at `path` was made from; `path` itself when
  /// it is no such copy. A change that fails on a copy is explained by the
  /// document: its folder, flags and lock are what the real run meets.
  static std::string DocumentOf(const std::string& path);

 private:
  std::string folder_;
  std::string path_;
  std::string document_;
};
