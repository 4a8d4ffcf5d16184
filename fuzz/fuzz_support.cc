#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#include "contract/exports.h"
#include "contract/host_interface.h"
#include "plugin/field_catalogue.h"
#include "text/text_codec.h"

namespace fs = std::filesystem;

namespace {

std::string MakeFolder() {
  std::random_device random;
  std::error_code error;
  const fs::path base = fs::temp_directory_path(error);
  if (error) std::abort();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path folder = base / ("quillet-fuzz-" + std::to_string(random()) + std::to_string(random()));
    if (fs::create_directory(folder, error)) return folder.string();
  }
  std::fprintf(stderr, "fuzz: cannot make a private folder under %s\n", base.string().c_str());
  std::abort();
}

void RemoveFolder() {
  std::error_code error;
  fs::remove_all(FuzzFolder(), error);
}

// The sizes a host passes: its usual buffer and a small one that forces
// texts to be cut (wide) or refused (narrow).
constexpr int kBufferSizes[] = {2048, 9};

bool HasNulWithin(const char* buffer, size_t bytes) { return std::memchr(buffer, 0, bytes) != nullptr; }

bool HasWideNulWithin(const char* buffer, size_t bytes) {
  for (size_t i = 0; i + 1 < bytes; i += 2) {
    if (buffer[i] == 0 && buffer[i + 1] == 0) return true;
  }
  return false;
}

// Codes each field type may answer with besides the empty ones.
bool IsAllowedAnswer(int fieldType, int unitIndex, int result, bool wide) {
  if (result == ft_fieldempty || result == ft_fileerror) return true;
  if (fieldType == ft_datetime) {
    if (unitIndex == 0) return result == ft_datetime;
    return result == (wide ? ft_stringw : ft_string);
  }
  if (fieldType == ft_stringw) return result == (wide ? ft_stringw : ft_string);
  return result == fieldType;
}

void CheckAnswer(int field, int unit, int maxlen, const std::vector<char>& buffer, int result, bool wide) {
  const int fieldType = FieldCatalogue[field].fieldType;
  if (!IsAllowedAnswer(fieldType, unit, result, wide)) {
    std::fprintf(stderr, "fuzz: field %d unit %d answered %d\n", field, unit, result);
    __builtin_trap();
  }
  const size_t bytes = static_cast<size_t>(maxlen);
  if (result == ft_stringw && !HasWideNulWithin(buffer.data(), bytes)) __builtin_trap();
  if ((result == ft_string || result == ft_multiplechoice) && !HasNulWithin(buffer.data(), bytes)) {
    __builtin_trap();
  }
}

// Unit indexes a host may pass for the field: dates have their display
// forms 1 to 12, multiple-choice fields get -1 from some hosts.
std::vector<int> UnitsOf(int field) {
  const int fieldType = FieldCatalogue[field].fieldType;
  if (fieldType == ft_datetime) {
    std::vector<int> units;
    for (int unit = 0; unit <= 12; ++unit) units.push_back(unit);
    return units;
  }
  if (fieldType == ft_multiplechoice) return {-1, 0};
  return {0};
}

}  // namespace

const std::string& FuzzFolder() {
  // Never destroyed: the exit handler that removes the folder still needs it.
  static const std::string* folder = [] {
    const std::string* made = new std::string(MakeFolder());
    std::atexit(RemoveFolder);
    return made;
  }();
  return *folder;
}

std::string FreshDocumentPath() {
  static uint64_t counter = 0;
  return FuzzFolder() + "/doc" + std::to_string(++counter) + ".docx";
}

void RemoveIfPresent(const std::string& path) {
  std::error_code error;
  fs::remove(path, error);
}

void ReadEveryField(const std::u16string& hostPath) {
  std::string narrowPath = WideToUtf8(hostPath);
  for (int field = 0; field < kFieldCount; ++field) {
    for (int unit : UnitsOf(field)) {
      for (int maxlen : kBufferSizes) {
        // Exactly maxlen bytes, so a write past the end is a sanitizer report.
        std::vector<char> buffer(static_cast<size_t>(maxlen));
        int result = ContentGetValueW(hostPath.c_str(), field, unit, buffer.data(), maxlen, 0);
        CheckAnswer(field, unit, maxlen, buffer, result, true);
        std::vector<char> narrow(static_cast<size_t>(maxlen));
        result = ContentGetValue(narrowPath.c_str(), field, unit, narrow.data(), maxlen, 0);
        CheckAnswer(field, unit, maxlen, narrow, result, false);
      }
    }
  }
}

void ForgetDocument(const std::u16string& hostPath) { ContentStopGetValueW(hostPath.c_str()); }
