// Switches in word/settings.xml, edited as text.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "editing/staged_package.h"
#include "xml/xml_namespaces.h"

/// Schema order of a settings child; 999 for names not in the table.
int SettingsOrderKey(const std::string& qualifiedName);

/// Where an element of that name goes among the settings children; -1 on failure.
long long FindInsertionPoint(const std::string& text, const std::string& qualifiedName);

/// Replaces, removes or inserts one settings child, found by the
/// namespaces of names ("w:x" is WordprocessingML, "x" no namespace);
/// elementText is inserted as written.
bool PatchSettingsElement(std::string* text, const std::vector<std::string>& names, const std::string& orderName,
                          const std::string& elementText, bool set);

/// The WordprocessingML settings child `local` with the given attributes
/// (local names, plain values), under the prefix the part binds to
/// WordprocessingML, or declaring "w" on itself when it binds none.
std::string WriteSettingsElement(const XmlNamespaceScopes& scopes, const std::string& local,
                                 const std::vector<std::pair<std::string, std::string>>& attributes);

/// Replaces (in place), removes or inserts the WordprocessingML settings
/// child `local`, found whatever prefix binds it; see WriteSettingsElement.
bool PatchWordSettingsElement(std::string* text, const std::string& local,
                              const std::vector<std::pair<std::string, std::string>>& attributes, bool set);

/// Turns "w:<local>" on or off in the settings part as staged so far and
/// stages the result; false (nothing staged) when the part cannot be read
/// or patched. Turning off an absent switch stages the part as it was.
bool StageSettingsSwitch(StagedPackage* package, const std::string& local, bool enable);

/// Sets both removal switches in one staged settings text.
bool StageAnonymisation(StagedPackage* package, bool removePersonalInformation, bool removeDateAndTime);
