#include "quillet/console.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The first failure's error number; 0 while every write went through. Set
// from the reading threads of `show -j` too.
std::atomic<int> outputError{0};

}  // namespace

void NoteOutputFailure(int error) {
  int none = 0;
  outputError.compare_exchange_strong(none, error != 0 ? error : EIO);
}

void FlushStream(Stream stream) {
  errno = 0;
  if (std::fflush(stream == Stream::kError ? stderr : stdout) != 0) NoteOutputFailure(errno);
}

bool OutputFailed(std::string* reason) {
  for (Stream stream : {Stream::kOutput, Stream::kError}) {
    FlushStream(stream);
    // A failure at a flush of the C library's own (a full buffer) shows only
    // in the stream's error flag.
    if (std::ferror(stream == Stream::kError ? stderr : stdout)) NoteOutputFailure(EIO);
  }
  const int error = outputError.load();
  if (error == 0) return false;
  *reason = std::strerror(error);
  return true;
}

bool ReadInputLine(std::string* line) {
  line->clear();
  bool any = false;
  char c = 0;
  while (ReadInputByte(&c)) {
    any = true;
    if (c == '\n') break;
    line->push_back(c);
  }
  c = 0;
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return any;
}
