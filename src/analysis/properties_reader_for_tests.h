// The reader's rules one part text at a time, for the tests; the load
// applies them to parts it parses once.
#pragma once

#include <cstdint>
#include <string>

/// Integer of the named element of a part, or 0.
int32_t ReadElementInt(const std::string& partText, const char* name);

/// True when the settings' compatibilityMode setting is below 15.
bool ReadCompatibilityMode(const std::string& settingsText);

/// The English protection key of a settings part ("No protection" when empty).
std::string ReadProtectionKey(const std::string& settingsText);
