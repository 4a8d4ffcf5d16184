#include "host/translation.h"

#include <map>
#include <mutex>
#include <utility>

#include "host/debug_log.h"
#include "host/language.h"
#include "platform/platform.h"
#include "text/ascii.h"
#include "text/text_codec.h"

namespace {

// Passed as the default so that an absent key can be told from an empty one.
const char16_t kMissingMarker[] = u"__PLUGIN_LNG_MISSING__";

constexpr size_t kTranslationCapacity = 1024;

// What the language file gave, as long as it is the file it was then: a
// translation asks the file system only whether the file changed (one
// attribute query), not the profile reader for every candidate, so that
// host threads translating side by side share the reads. A changed size or
// write time, or a file that came or went, reads the file again.
struct LanguageFileMemo {
  std::string path;
  bool known = false;
  FileStatus status;
  std::map<std::pair<std::u16string, std::u16string>, std::u16string> values;  // (section, key) -> as read
};

std::mutex memoLock;  // held for a lookup or a store, never for a read of the file
LanguageFileMemo memo;

bool SameFile(const FileStatus& a, const FileStatus& b) {
  return a.exists == b.exists && a.isRegular == b.isRegular && a.size == b.size && a.lastWriteTime == b.lastWriteTime;
}

// The language file's value of key in section, with `fallback` for a
// missing one, as ReadProfileString gives it, from the memo while the file
// is still as `now` found it.
std::u16string ReadLanguageFileValue(const std::string& path, const FileStatus& now, const std::u16string& section,
                                     const std::u16string& key, const std::u16string& fallback) {
  auto lookup = std::make_pair(section, key);
  {
    std::lock_guard<std::mutex> hold(memoLock);
    if (!memo.known || memo.path != path || !SameFile(memo.status, now)) {
      memo.path = path;
      memo.known = true;
      memo.status = now;
      memo.values.clear();
    }
    auto found = memo.values.find(lookup);
    if (found != memo.values.end()) return found->second;
  }
  // A file that is not there gives every fallback without being opened.
  std::u16string value = now.exists ? ReadProfileString(path, section, key, fallback, kTranslationCapacity) : fallback;
  std::lock_guard<std::mutex> hold(memoLock);
  // Kept only when the memo still stands for the file this read saw.
  if (memo.known && memo.path == path && SameFile(memo.status, now)) memo.values.emplace(std::move(lookup), value);
  return value;
}

}  // namespace

std::string LngPathForModule(const std::string& modulePath) {
  if (modulePath.empty()) return std::string();
  std::string path = modulePath;
  size_t dot = path.rfind('.');
  if (dot != std::string::npos) path.erase(dot);
  return path + ".lng";
}

std::string GetPluginLngPath() {
  // The module stays where it was loaded from for as long as it is loaded:
  // its path (a realpath, with its getcwd and readlinks) is found once.
  static const std::string path = LngPathForModule(GetModulePath());
  return path;
}

std::string TranslatePluginText(const std::string& key) {
  if (key.empty()) return key;
  const std::string lngPath = GetPluginLngPath();
  if (lngPath.empty()) return key;

  RefreshLanguageCache();
  const std::string lang = GetCurrentLanguage();

  std::u16string wideKey;
  if (!Utf8ToWide(key, &wideKey)) return key;

  // The file as it is now, asked once for all the candidates.
  FileStatus now;
  if (!GetFileStatus(lngPath, &now)) now = FileStatus();
  for (const std::string& candidate : BuildLanguageCandidates(lang)) {
    std::u16string value = ReadLanguageFileValue(lngPath, now, WidenAscii(candidate), wideKey, kMissingMarker);
    if (value.empty() || value == kMissingMarker) continue;
    std::string result = WideToUtf8(value);
    DebugLog("TranslatePluginText: lang='%s' candidate='%s' key='%s' -> '%s'\n", lang.c_str(), candidate.c_str(),
             key.c_str(), result.c_str());
    return result;
  }
  DebugLog("TranslatePluginText: lang='%s' key='%s' -> fallback\n", lang.c_str(), key.c_str());
  return key;
}

std::u16string TranslateDialogText(const std::string& language, const char16_t* text) {
  if (text == nullptr) return std::u16string();
  std::u16string english(text);
  if (english.empty() || language.empty()) return english;
  const std::string lngPath = GetPluginLngPath();
  if (lngPath.empty()) return english;
  // The English text is both the key and the default: whatever is missing
  // shows in English, while a key present with no value shows nothing.
  return ReadProfileString(lngPath, WidenAscii(language), english, english, kTranslationCapacity);
}
