// A counter on one line of standard error for runs over many documents, so
// that a long run shows it is moving. Only a terminal gets it.
#pragma once

#include <cstddef>
#include <string>

class ProgressLine {
 public:
  /// `verb` names the work ("reading", "changing"); nothing is shown unless
  /// standard error is a terminal and the run is long enough to need it.
  ProgressLine(const std::string& verb, size_t total);
  ~ProgressLine();

  /// Shows "quillet: <verb> <done + 1> of <total>".
  void Show(size_t done);

  /// Removes the line, so that the next output starts on a clean line.
  void Clear();

 private:
  std::string verb_;
  size_t total_ = 0;
  bool enabled_ = false;
  bool shown_ = false;
  size_t width_ = 0;
};
