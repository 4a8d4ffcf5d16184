// Shared pieces of the host-integration tests: environment changes undone at
// the end of a test, a private log folder, and the process-wide settings
// saved and restored around a test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "host/debug_log.h"
#include "host/host_config.h"
#include "host/language.h"
#include "platform/platform.h"
#include "support/docx_fixture.h"

namespace host_test {

inline void SetEnv(const char* name, const std::string& value) {
#if defined(_WIN32)
  _putenv_s(name, value.c_str());
#else
  setenv(name, value.c_str(), 1);
#endif
}

inline void UnsetEnv(const char* name) {
#if defined(_WIN32)
  _putenv_s(name, "");
#else
  unsetenv(name);
#endif
}

/// Sets (or, with no value, unsets) a variable for the lifetime of the object.
struct ScopedEnv {
  ScopedEnv(const char* name, const std::string* value) : name(name) {
    hadValue = GetEnvironmentValue(name, &oldValue);
    if (value != nullptr) {
      SetEnv(name, *value);
    } else {
      UnsetEnv(name);
    }
  }
  ScopedEnv(const char* name, const std::string& value) : ScopedEnv(name, &value) {}
  ~ScopedEnv() {
    if (hadValue) {
      SetEnv(name, oldValue);
    } else {
      UnsetEnv(name);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

  const char* name;
  std::string oldValue;
  bool hadValue = false;
};

/// The variable that decides the log folder: the cache home on POSIX, the
/// temporary directory on Windows.
#if defined(_WIN32)
constexpr const char* kLogFolderVariable = "TMP";
#else
constexpr const char* kLogFolderVariable = "XDG_CACHE_HOME";
#endif

/// Sends the debug log into `folder` for the lifetime of the object.
struct ScopedLogFolder {
  explicit ScopedLogFolder(const std::string& folder) : env(kLogFolderVariable, folder) {}
  ScopedEnv env;
};

inline std::filesystem::path FsPath(const std::string& utf8) { return std::filesystem::u8path(utf8); }

inline std::string ReadWhole(const std::string& path) {
  std::string bytes;
  FILE* file = OpenFileForReading(path);
  if (file == nullptr) return bytes;
  char chunk[4096];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, got);
  std::fclose(file);
  return bytes;
}

/// The lines of the debug log, without their line ends.
inline std::vector<std::string> ReadLogLines() {
  std::vector<std::string> lines;
  std::string text = ReadWhole(DebugLogPath());
  std::string line;
  for (char c : text) {
    if (c == '\r') continue;
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line.push_back(c);
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

/// Empties the log so that a test sees only its own lines.
inline void ClearLog() {
  std::error_code ec;
  std::filesystem::remove(FsPath(DebugLogPath()), ec);
}

/// Saves the process-wide host settings and puts them back afterwards.
struct ScopedHostSettings {
  ScopedHostSettings() {
    std::lock_guard<std::mutex> lock(settingsMutex);
    saved = hostSettings;
  }
  ~ScopedHostSettings() {
    std::lock_guard<std::mutex> lock(settingsMutex);
    hostSettings = saved;
  }
  ScopedHostSettings(const ScopedHostSettings&) = delete;
  ScopedHostSettings& operator=(const ScopedHostSettings&) = delete;

  HostSettings saved;
};

/// A test with a private log folder and a private folder `dir`, a search for
/// the host's configuration that sees only the folders the test puts there,
/// and the process-wide host settings restored at its end.
class IsolatedHostTest : public ::testing::Test {
 protected:
  TempDir logDir;
  TempDir dir;
  ScopedLogFolder logFolder{logDir.path()};
  ScopedEnv appData{"APPDATA", nullptr};
  ScopedEnv localAppData{"LOCALAPPDATA", nullptr};
  ScopedEnv winDir{"WINDIR", nullptr};
  ScopedHostSettings savedSettings;
};

inline void SetHostSettings(const std::string& iniPath, const std::string& language, uint64_t writeTime) {
  std::lock_guard<std::mutex> lock(settingsMutex);
  hostSettings.iniPath = iniPath;
  hostSettings.language = language;
  hostSettings.iniWriteTime = writeTime;
}

inline HostSettings CopyHostSettings() {
  std::lock_guard<std::mutex> lock(settingsMutex);
  return hostSettings;
}

/// UTF-8 text as UTF-16LE bytes with a byte order mark, the form the Windows
/// profile reader takes for text outside the ANSI code page.
inline std::string Utf16LeFile(const std::string& utf8) {
  std::string out = "\xFF\xFE";
  size_t i = 0;
  while (i < utf8.size()) {
    unsigned char lead = static_cast<unsigned char>(utf8[i]);
    char32_t c;
    size_t extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    c = extra == 0 ? lead : extra == 1 ? (lead & 0x1F) : extra == 2 ? (lead & 0x0F) : (lead & 0x07);
    for (size_t k = 1; k <= extra && i + k < utf8.size(); ++k) c = (c << 6) | (utf8[i + k] & 0x3F);
    i += extra + 1;
    auto unit = [&out](char32_t u) {
      out.push_back(static_cast<char>(u & 0xFF));
      out.push_back(static_cast<char>(u >> 8));
    };
    if (c >= 0x10000) {
      c -= 0x10000;
      unit(0xD800 + (c >> 10));
      unit(0xDC00 + (c & 0x3FF));
    } else {
      unit(c);
    }
  }
  return out;
}

}  // namespace host_test
