// The host's user-interface language, read from its configuration file.
#pragma once

#include <string>
#include <vector>

/// Re-reads the language when the configuration file changed.
void RefreshLanguageCache();

/// The cached language code ("eng" when none is known).
std::string GetCurrentLanguage();

std::string ReadHostLanguage(const std::string& iniPath);
std::string ExtractLanguageCode(const std::string& value);
std::string NormalizeLanguageCode(const std::string& code);
std::vector<std::string> BuildLanguageCandidates(const std::string& language);
