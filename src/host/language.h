// The host's user-interface language, read from its configuration file.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

/// What is known of the host's configuration: its file and the language it
/// names, as read when the file had that write time.
struct HostSettings {
  std::string iniPath;
  std::string language = "eng";
  uint64_t iniWriteTime = 0;
};

/// Owned here; read and written under settingsMutex.
extern HostSettings hostSettings;
extern std::mutex settingsMutex;

/// Makes iniPath the host's configuration file; the next refresh reads its language.
void UseHostConfiguration(const std::string& iniPath);

/// Re-reads the language when the configuration file changed.
void RefreshLanguageCache();

/// The cached language code ("eng" when none is known).
std::string GetCurrentLanguage();

std::string ReadHostLanguage(const std::string& iniPath);
std::string ExtractLanguageCode(const std::string& value);
std::string NormalizeLanguageCode(const std::string& code);
std::vector<std::string> BuildLanguageCandidates(const std::string& language);
