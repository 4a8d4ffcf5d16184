#include "quillet/scratch_copy.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <system_error>

#include "quillet/path_utf8.h"

namespace fs = std::filesystem;

namespace {

constexpr int kNameAttempts = 16;

// Live copies and their documents; `show -j` makes copies on several threads.
std::mutex copiesMutex;
std::map<std::string, std::string>& LiveCopies() {
  static std::map<std::string, std::string> copies;
  return copies;
}

}  // namespace

std::string ScratchCopy::DocumentOf(const std::string& path) {
  std::lock_guard<std::mutex> lock(copiesMutex);
  const auto found = LiveCopies().find(path);
  return found == LiveCopies().end() ? path : found->second;
}

void ScratchCopy::MakeReadOnly() {
  std::error_code ec;
  const fs::perms write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  if (!path_.empty()) fs::permissions(fs::u8path(path_), write, fs::perm_options::remove, ec);
}

ScratchCopy::~ScratchCopy() {
  if (folder_.empty()) return;
  if (!path_.empty()) {
    std::lock_guard<std::mutex> lock(copiesMutex);
    LiveCopies().erase(path_);
  }
  std::error_code ec;
  // A read-only copy (of a read-only document) cannot be removed on Windows.
  if (!path_.empty()) fs::permissions(fs::u8path(path_), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(fs::u8path(folder_), ec);
}

std::string ScratchCopy::folderOfCopies() const {
  return folder_.empty() ? "" : Utf8Of(fs::u8path(folder_).parent_path());
}

bool ScratchCopy::Make(const std::string& document, std::string* problem, bool writable) {
  std::error_code ec;
  // Copying a pipe would wait for a writer, and the real change refuses it.
  if (!fs::is_regular_file(fs::u8path(document), ec)) {
    *problem = ec ? "cannot be opened: " + ec.message() : "not a regular file (a pipe, socket or device)";
    return false;
  }
  const fs::path temporary = fs::temp_directory_path(ec);
  if (ec) return *problem = "no folder for temporary files: " + ec.message(), false;
  std::random_device random;
  fs::path folder;
  for (int attempt = 0;; ++attempt) {
    folder = temporary / ("quillet-dry-run-" + std::to_string(random()));
    // An existing name is never reused: it may belong to someone else.
    if (fs::create_directory(folder, ec)) break;
    if (ec || attempt + 1 == kNameAttempts) {
      *problem = "cannot make a temporary folder in " + Utf8Of(temporary) + (ec ? ": " + ec.message() : "");
      return false;
    }
  }
  folder_ = Utf8Of(folder);
  // Closed to everyone else before any document content arrives.
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
  const fs::path copy = folder / fs::u8path(document).filename();
  if (!ec) fs::copy_file(fs::u8path(document), copy, ec);
  if (!ec && writable) fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
  if (ec) {
    *problem = "cannot copy it for the dry run: " + ec.message();
    fs::remove_all(folder, ec);
    folder_.clear();
    return false;
  }
  path_ = Utf8Of(copy);
  document_ = document;
  std::lock_guard<std::mutex> lock(copiesMutex);
  LiveCopies()[path_] = document_;
  return true;
}
