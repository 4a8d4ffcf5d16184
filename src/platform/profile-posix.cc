// The Win32 profile (ini) reader's rules, for the files the plug-in reads:
// the host's configuration file and its own language file.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "platform/regular_file-posix.h"
#include "text/ascii.h"
#include "text/text_codec.h"

namespace {

// The host reads these files on its own thread: a FIFO or device in their
// place must not hold it.
bool ReadWholeFile(const std::string& path, std::string* bytes) {
  const int fd = OpenRegularFile(path, O_RDONLY);
  if (fd < 0) return false;
  FILE* file = fdopen(fd, "rb");
  if (file == nullptr) {
    close(fd);
    return false;
  }
  char chunk[65536];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes->append(chunk, got);
  const bool ok = !std::ferror(file);
  std::fclose(file);
  return ok;
}

std::u16string DecodeProfileText(const std::string& bytes) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    std::u16string out;
    out.reserve(bytes.size() / 2);
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      out.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    }
    return out;
  }
  const bool utf8Bom = bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF &&
                       static_cast<unsigned char>(bytes[1]) == 0xBB && static_cast<unsigned char>(bytes[2]) == 0xBF;
  // Lenient: a broken sequence becomes U+FFFD and decoding goes on.
  std::u16string out;
  AppendUtf8AsUtf16(std::string_view(bytes).substr(utf8Bom ? 3 : 0), &out);
  return out;
}

// The Windows reader also counts Ctrl-Z (an old end-of-file mark) as a blank.
bool IsBlank(char16_t c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == 0x1A;
}

std::u16string Trim(const std::u16string& text, size_t begin, size_t end) {
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// One pair of matching quotes around the whole value is dropped.
std::u16string Unquote(std::u16string value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

enum class Lookup { kFound, kKeyWithoutValue, kMissing };

// Only the first section of the name is searched, and the first key in it
// wins, as with the Windows reader.
Lookup FindValue(const std::u16string& text, const std::u16string& section, const std::u16string& key,
                 std::u16string* value) {
  bool inSection = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of(u"\r\n", pos);
    if (end == std::u16string::npos) end = text.size();
    const std::u16string line = Trim(text, pos, end);
    pos = end + 1;
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      const size_t close = line.rfind(']');
      if (close != std::u16string::npos) {
        if (inSection) return Lookup::kMissing;
        inSection = EqualsIgnoringAsciiCase(Trim(line, 1, close), section);
        continue;
      }
    }
    if (!inSection) continue;
    const size_t equals = line.find('=');
    const std::u16string name = Trim(line, 0, equals == std::u16string::npos ? line.size() : equals);
    if (!EqualsIgnoringAsciiCase(name, key)) continue;
    if (equals == std::u16string::npos) return Lookup::kKeyWithoutValue;
    *value = Trim(line, equals + 1, line.size());
    return Lookup::kFound;
  }
  return Lookup::kMissing;
}

}  // namespace

std::u16string ReadProfileString(const std::string& path, const std::u16string& section, const std::u16string& key,
                                 const std::u16string& fallback, size_t capacity) {
  if (capacity == 0) return std::u16string();
  std::u16string result;

  std::string bytes;
  std::u16string value;
  if (!path.empty() && ReadWholeFile(path, &bytes) &&
      FindValue(DecodeProfileText(bytes), Trim(section, 0, section.size()), Trim(key, 0, key.size()), &value) ==
          Lookup::kFound) {
    result = Unquote(value);
  } else {
    // The Windows reader drops trailing spaces of the default.
    size_t end = fallback.size();
    while (end > 1 && fallback[end - 1] == ' ') --end;
    result = fallback.substr(0, end);
  }
  if (result.size() > capacity - 1) result.resize(capacity - 1);
  return result;
}
