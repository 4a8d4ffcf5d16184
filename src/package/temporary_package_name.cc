#include "package/temporary_package_name.h"

#include <cstdio>
#include <vector>

namespace {

#if defined(_WIN32)
constexpr char kSeparators[] = "\\/";
#else
constexpr char kSeparators[] = "/";
#endif

constexpr char kExtension[] = ".tmp";
constexpr size_t kExtensionLength = sizeof kExtension - 1;

// "~" and eight hex digits: what stands for the cut-off end of a long name.
constexpr size_t kShortenedMarkLength = 9;

// FNV-1a: small, fixed for ever, and enough to keep two long names that
// share their first 200-odd bytes apart.
uint32_t NameHash(const std::string& name) {
  uint32_t hash = 2166136261u;
  for (unsigned char c : name) {
    hash ^= c;
    hash *= 16777619u;
  }
  return hash;
}

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The longest start of `name` of at most `limit` bytes that ends before a
// character, not inside one. Bytes that are no UTF-8 are cut anywhere.
size_t CutLength(const std::string& name, size_t limit) {
  if (limit >= name.size()) return name.size();
  size_t cut = limit;
  // A UTF-8 character has at most three continuation bytes.
  for (int back = 0; back < 3 && cut > 0 && IsContinuationByte(name[cut]); ++back) --cut;
  if (IsContinuationByte(name[cut])) cut = limit;  // not UTF-8 here: any cut will do
  return cut;
}

std::string Suffix(uint32_t processId, uint32_t tick, unsigned attempt) {
  std::string suffix = "." + std::to_string(processId) + "." + std::to_string(tick);
  if (attempt > 0) suffix += "." + std::to_string(attempt);
  return suffix + kExtension;
}

// A decimal group as TemporaryPackageName writes one: digits only, no more
// than 32 bits hold. (A leading zero is read here; the rebuilt name, which
// never has one, then differs from the candidate.)
bool ParseNumber(const std::string& text, uint32_t* value) {
  if (text.empty() || text.size() > 10) return false;
  uint64_t result = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    result = result * 10 + static_cast<uint64_t>(c - '0');
  }
  if (result > UINT32_MAX) return false;
  *value = static_cast<uint32_t>(result);
  return true;
}

}  // namespace

std::string TemporaryPackageName(const std::string& documentFileName, uint32_t processId, uint32_t tick,
                                 unsigned attempt) {
  const std::string suffix = Suffix(processId, tick, attempt);
  if (documentFileName.size() + suffix.size() <= kTemporaryNameMaxBytes) return documentFileName + suffix;
  char mark[16];
  std::snprintf(mark, sizeof mark, "~%08x", static_cast<unsigned>(NameHash(documentFileName)));
  const size_t room = kTemporaryNameMaxBytes - suffix.size() - kShortenedMarkLength;
  return documentFileName.substr(0, CutLength(documentFileName, room)) + mark + suffix;
}

std::string TemporaryPackagePath(const std::string& packagePath, uint32_t processId, uint32_t tick, unsigned attempt) {
  const size_t separator = packagePath.find_last_of(kSeparators);
  const size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
  return packagePath.substr(0, nameStart) +
         TemporaryPackageName(packagePath.substr(nameStart), processId, tick, attempt);
}

bool IsTemporaryPackageNameOf(const std::string& documentFileName, const std::string& candidateFileName) {
  const std::string& candidate = candidateFileName;
  if (documentFileName.empty() || candidate.size() <= kExtensionLength ||
      candidate.compare(candidate.size() - kExtensionLength, kExtensionLength, kExtension) != 0)
    return false;
  // The last three dot-separated groups before ".tmp": the number groups are
  // among them, whatever the document's own name ends with.
  std::vector<std::string> groups;
  size_t end = candidate.size() - kExtensionLength;
  while (groups.size() < 3) {
    const size_t dot = candidate.rfind('.', end == 0 ? 0 : end - 1);
    if (dot == std::string::npos || dot >= end) break;
    groups.insert(groups.begin(), candidate.substr(dot + 1, end - dot - 1));
    end = dot;
  }
  const size_t count = groups.size();
  uint32_t pid = 0;
  uint32_t tick = 0;
  uint32_t attempt = 0;
  // Without an attempt: the last two groups.
  if (count >= 2 && ParseNumber(groups[count - 2], &pid) && ParseNumber(groups[count - 1], &tick) &&
      TemporaryPackageName(documentFileName, pid, tick, 0) == candidate)
    return true;
  // With one: the last three.
  return count == 3 && ParseNumber(groups[0], &pid) && ParseNumber(groups[1], &tick) &&
         ParseNumber(groups[2], &attempt) && attempt > 0 &&
         TemporaryPackageName(documentFileName, pid, tick, attempt) == candidate;
}
