// Switches in word/settings.xml, edited as text.
#pragma once

#include <string>
#include <vector>

/// Schema order of a settings child; 999 for names not in the table.
int SettingsOrderKey(const std::string& qualifiedName);

/// Content range of the settings root ("w:settings" or "settings").
bool FindSettingsContent(const std::string& text, size_t* contentStart, size_t* contentEnd);

/// Where an element of that name goes among the settings children; -1 on failure.
long long FindInsertionPoint(const std::string& text, const std::string& qualifiedName);

/// Replaces, removes or inserts one settings child.
bool PatchSettingsElement(std::string* text, const std::vector<std::string>& names, const std::string& orderName,
                          const std::string& elementText, bool set);

/// Turns "w:<local>" on or off and rewrites the package; true when
/// rewritten. Here and below the caller empties the document cache.
bool SetSettingsSwitch(const std::string& path, const std::string& local, bool enable);

/// Sets both removal switches in one rewrite; true when rewritten.
bool SetAnonymisation(const std::string& path, bool removePersonalInformation, bool removeDateAndTime);
