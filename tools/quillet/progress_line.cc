/*
 * Draws a one-line counter on standard error only when enabled at construction; Show overwrites it
 * in place after a carriage return, and Clear blanks it, also on destruction.
 */
#include "quillet/progress_line.h"

#include <algorithm>
#include <cstdio>

#include "quillet/console.h"

namespace {

// Below this many documents the run is short enough to need no progress.
constexpr size_t kProgressThreshold = 20;

}  // namespace

ProgressLine::ProgressLine(const std::string& verb, size_t total)
    : verb_(verb), total_(total), enabled_(total > kProgressThreshold && StandardErrorIsTerminal()) {}

ProgressLine::~ProgressLine() { Clear(); }

void ProgressLine::Show(size_t done) {
  if (!enabled_) return;
  // `done` counts finished documents, so done 0 shows "1 of total".
  std::string line = "\rquillet: " + verb_ + " " + std::to_string(done + 1) + " of " + std::to_string(total_);
  // Keeping the longest width lets Clear blank every character any earlier line drew.
  width_ = std::max(width_, line.size());
  // Pending standard output is flushed first so that it cannot land inside the counter.
  FlushStream(Stream::kOutput);
  WriteText(Stream::kError, line);
  FlushStream(Stream::kError);
  shown_ = true;
}

void ProgressLine::Clear() {
  if (!shown_) return;
  WriteText(Stream::kError, "\r" + std::string(width_, ' ') + "\r");
  FlushStream(Stream::kError);
  shown_ = false;
}
