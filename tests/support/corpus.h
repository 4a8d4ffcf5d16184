// The folder of real documents that tests and benchmarks read, and its files.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#ifdef QUILLET_CORPUS_DIR
/// The corpus folder the build names.
inline constexpr const char* kBuiltCorpusDir = QUILLET_CORPUS_DIR;
#else
inline constexpr const char* kBuiltCorpusDir = "";
#endif

/// The corpus folder: QUILLET_CORPUS from the environment, else the folder the
/// build names, else "".
inline std::string CorpusDir() {
  const char* const chosen = std::getenv("QUILLET_CORPUS");
  return chosen != nullptr ? chosen : kBuiltCorpusDir;
}

/// Whether `dir` names an existing folder ("" never does).
inline bool CorpusFolderExists(const std::string& dir) {
  std::error_code ec;
  return !dir.empty() && std::filesystem::is_directory(std::filesystem::u8path(dir), ec);
}

/// The .docx files anywhere below `dir`, sorted, as UTF-8 paths with forward
/// slashes; empty when the folder is absent or cannot be read.
inline std::vector<std::string> CorpusFiles(const std::string& dir = CorpusDir()) {
  namespace fs = std::filesystem;
  std::vector<std::string> files;
  if (dir.empty()) return files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(fs::u8path(dir), ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code entryError;
    if (it->is_regular_file(entryError) && it->path().extension() == ".docx") {
      files.push_back(it->path().generic_u8string());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}
