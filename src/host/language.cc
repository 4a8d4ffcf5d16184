/*
 * Works out the host's interface language from its configuration file and caches it in the shared
 * hostSettings, guarded by settingsMutex. RefreshLanguageCache resolves the configured or searched
 * file and skips the read when the cached language matches the file's write time. It reads the
 * file outside the lock and stores the result only if the configured path has not changed
 * meanwhile. ReadHostLanguage tries every section and key pair in turn. ExtractLanguageCode cuts a
 * value down to a code of 3 to 8 characters, NormalizeLanguageCode folds aliases together, and
 * BuildLanguageCandidates gives an ordered list of distinct codes to fall back through.
 */
#include "host/language.h"

#include <mutex>

#include "host/debug_log.h"
#include "host/host_config.h"
#include "platform/platform.h"
#include "text/ascii.h"
#include "text/text_codec.h"

namespace {

// The host has stored its language under several names over the years.
const char* const kLanguageSections[] = {"Configuration", "International", "TC"};
// Sections form the outer loop, so any key under Configuration beats every key under TC; the first
// value that yields a code wins.
const char* const kLanguageKeys[] = {"LanguageINI", "LanguageIni", "Language", "Lang", "LanguageFile"};

// Passed to each ReadProfileString call as the capacity for the value.
constexpr size_t kIniValueCapacity = 260;

}  // namespace

void RefreshLanguageCache() {
  std::string configured;
  {
    std::lock_guard<std::mutex> lock(settingsMutex);
    // Kept to compare against later, which shows whether the host named another file during the
    // read.
    configured = hostSettings.iniPath;
  }
  std::string path = configured;
  if (path.empty()) path = FindDefaultWinCmdIni();
  path = ResolveWinCmdIniPath(path);
  // With no file found the cache is left as it is.
  if (path.empty()) return;

  FileStatus status;
  // When the write time is unknown it is stored as 0, and the shortcut below never applies, so the
  // file is read every time.
  const bool timeKnown = GetFileStatus(path, &status) && status.exists;
  const uint64_t time = timeKnown ? status.lastWriteTime : 0;
  {
    std::lock_guard<std::mutex> lock(settingsMutex);
    // The cached language stands while the file's write time still matches the one it was read at.
    if (!hostSettings.language.empty() && timeKnown && time == hostSettings.iniWriteTime) return;
  }

  // Read without the lock: the file system may be slow, and other threads
  // only ever need a short copy of the settings.
  std::string code = ReadHostLanguage(path);
  if (code.empty()) code = "eng";

  std::lock_guard<std::mutex> lock(settingsMutex);
  // The host named another configuration while this one was read: its own
  // refresh stores the answer, and this older one must not overwrite it.
  if (hostSettings.iniPath != configured) return;
  // The resolved path is stored, not the configured one, so a later refresh starts from the
  // resolved file.
  hostSettings.iniPath = path;
  hostSettings.language = code;
  hostSettings.iniWriteTime = time;
  DebugLog("Language cache refreshed: ini='%s' lang='%s'\n", path.c_str(), hostSettings.language.c_str());
}

std::string GetCurrentLanguage() {
  std::string language;
  {
    std::lock_guard<std::mutex> lock(settingsMutex);
    language = hostSettings.language;
  }
  // Before any refresh, and after one that found no file, callers get "eng".
  return language.empty() ? std::string("eng") : language;
}

std::string ReadHostLanguage(const std::string& iniPath) {
  if (iniPath.empty()) return "eng";
  for (const char* section : kLanguageSections) {
    for (const char* key : kLanguageKeys) {
      std::u16string value =
          ReadProfileString(iniPath, WidenAscii(section), WidenAscii(key), std::u16string(), kIniValueCapacity);
      if (value.empty()) continue;
      std::string code = ExtractLanguageCode(WideToUtf8(value));
      if (!code.empty()) return NormalizeLanguageCode(code);
    }
  }
  return "eng";
}

// Worked example: "..\LANGUAGE\WCMD_DEU.LNG\r\n" is trimmed, cut after the last slash to
// "WCMD_DEU.LNG", cut at the dot to "WCMD_DEU", then after the underscore to "DEU", and returned
// as "deu".
std::string ExtractLanguageCode(const std::string& value) {
  std::string text = value;
  while (!text.empty()) {
    char last = text.back();
    if (last != '\r' && last != '\n' && last != ' ' && last != '\t') break;
    text.pop_back();
  }
  // Typically a language file name such as "..\LANGUAGE\WCMD_DEU.LNG".
  size_t slash = text.find_last_of("\\/");
  if (slash != std::string::npos) text.erase(0, slash + 1);
  size_t dot = text.rfind('.');
  if (dot != std::string::npos) text.erase(dot);
  size_t underscore = text.rfind('_');
  // A trailing underscore is kept: "WCMD_" has nothing after it, so the whole five characters
  // stay.
  if (underscore != std::string::npos && underscore + 1 < text.size()) text.erase(0, underscore + 1);
  // A code outside 3 to 8 characters, such as "de", gives "" so that the caller tries the next
  // key.
  if (text.size() < 3 || text.size() > 8) return std::string();
  return LowerAscii(text);
}

std::string NormalizeLanguageCode(const std::string& code) {
  if (code.empty()) return "eng";
  std::string lowered = LowerAscii(code);
  // Each alias group maps to one three-letter code; any other code is only lowered, so "DEU" gives
  // "deu".
  if (lowered == "en" || lowered == "eng" || lowered == "enu") return "eng";
  if (lowered == "fr" || lowered == "fre" || lowered == "fra") return "fra";
  if (lowered == "pt" || lowered == "ptg" || lowered == "por") return "por";
  return lowered;
}

// Duplicates and empty codes are skipped. "ENU" gives eng, ENU, enu; "deu" gives deu, eng; and ""
// gives eng, enu.
std::vector<std::string> BuildLanguageCandidates(const std::string& language) {
  std::vector<std::string> candidates;
  auto add = [&candidates](const std::string& code) {
    if (code.empty()) return;
    for (const std::string& present : candidates) {
      if (present == code) return;
    }
    candidates.push_back(code);
  };
  const std::string normalized = NormalizeLanguageCode(language);
  add(normalized);
  add(language);
  if (normalized == "eng") add("enu");
  add("eng");
  return candidates;
}
