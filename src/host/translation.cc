#include "host/translation.h"

#include "host/debug_log.h"
#include "host/language.h"
#include "platform/platform.h"
#include "text/ascii.h"
#include "text/text_codec.h"

namespace {

// Passed as the default so that an absent key can be told from an empty one.
const char16_t kMissingMarker[] = u"__PLUGIN_LNG_MISSING__";

constexpr size_t kTranslationCapacity = 1024;

}  // namespace

std::string LngPathForModule(const std::string& modulePath) {
  if (modulePath.empty()) return std::string();
  std::string path = modulePath;
  size_t dot = path.rfind('.');
  if (dot != std::string::npos) path.erase(dot);
  return path + ".lng";
}

std::string GetPluginLngPath() { return LngPathForModule(GetModulePath()); }

std::string TranslatePluginText(const std::string& key) {
  if (key.empty()) return key;
  const std::string lngPath = GetPluginLngPath();
  if (lngPath.empty()) return key;

  RefreshLanguageCache();
  const std::string lang = GetCurrentLanguage();

  std::u16string wideKey;
  if (!Utf8ToWide(key, &wideKey)) return key;

  for (const std::string& candidate : BuildLanguageCandidates(lang)) {
    std::u16string value =
        ReadProfileString(lngPath, WidenAscii(candidate), wideKey, kMissingMarker, kTranslationCapacity);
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
