#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "quillet/console.h"

namespace {

// The first failure's error number; 0 while every write went through. Set
// from the reading threads of `show -j` too.
std::atomic<int> outputError{0};

}  // namespace

void NoteOutputFailure(int error) {
  int none = 0;
  outputError.compare_exchange_strong(none, error != 0 ? error : EIO);
}

bool OutputFailed(std::string* reason) {
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) NoteOutputFailure(errno);
  errno = 0;
  if (std::fflush(stderr) != 0 || std::ferror(stderr)) NoteOutputFailure(errno);
  const int error = outputError.load();
  if (error == 0) return false;
  *reason = std::strerror(error);
  return true;
}
