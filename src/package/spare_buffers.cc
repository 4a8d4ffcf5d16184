#include "package/spare_buffers.h"

#include <mutex>
#include <new>
#include <utility>

namespace {

// As many as host threads commonly read at once, each holding a window of
// the file and a piece of the part being inflated.
constexpr size_t kKeptBuffers = 8;
constexpr size_t kLargestKept = 1024 * 1024 + 64 * 1024;

std::mutex spareLock;

std::vector<std::vector<char>>& Spares() {
  static std::vector<std::vector<char>> spares;
  return spares;
}

}  // namespace

std::vector<char> TakeSpareBuffer(size_t size) {
  std::vector<char> buffer;
  {
    std::lock_guard<std::mutex> hold(spareLock);
    std::vector<std::vector<char>>& spares = Spares();
    // The largest one: a small spare would grow into fresh memory anyway.
    size_t best = spares.size();
    for (size_t i = 0; i < spares.size(); ++i) {
      if (best == spares.size() || spares[i].capacity() > spares[best].capacity()) best = i;
    }
    if (best < spares.size()) {
      buffer.swap(spares[best]);
      spares.erase(spares.begin() + static_cast<std::ptrdiff_t>(best));
    }
  }
  if (buffer.size() < size) buffer.resize(size);
  return buffer;
}

void ReturnSpareBuffer(std::vector<char> buffer) {
  if (buffer.capacity() == 0 || buffer.capacity() > kLargestKept) return;
  std::lock_guard<std::mutex> hold(spareLock);
  std::vector<std::vector<char>>& spares = Spares();
  if (spares.size() >= kKeptBuffers) return;
  try {
    spares.push_back(std::move(buffer));
  } catch (const std::bad_alloc&) {
    // Freed instead.
  }
}
