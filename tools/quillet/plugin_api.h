// The plug-in's exports, resolved by name from the loaded library.
#pragma once

#include <string>
#include <vector>

#include "contract/exports.h"
#include "quillet/library.h"

/// Pointers to the exports the tool calls; null when the library lacks one.
struct PluginApi {
  decltype(&ContentGetSupportedField) getSupportedField = nullptr;
  decltype(&ContentGetSupportedFieldFlags) getSupportedFieldFlags = nullptr;
  decltype(&ContentGetValueW) getValueW = nullptr;
  decltype(&ContentSetValueW) setValueW = nullptr;
  decltype(&QuilletSetValuesW) setValuesW = nullptr;
  decltype(&QuilletInspectW) inspectW = nullptr;
  decltype(&QuilletScrubW) scrubW = nullptr;
  decltype(&ContentPluginUnloading) pluginUnloading = nullptr;
};

/// Which exports a command cannot do without.
enum PluginNeed : unsigned {
  kNeedCatalogue = 1,        // names, types and units of the fields
  kNeedFlags = 2,            // which fields may be changed
  kNeedValues = 4,           // reading values
  kNeedSetValues = 8,        // changing values
  kNeedSeveralChanges = 16,  // several changes of one document in one rewrite (the library's own extension)
  kNeedInspect = 32,         // the inventory of personal data (the library's own extension)
  kNeedScrub = 64,           // the field changes and the removal of personal data in one rewrite (likewise)
};

/// Fills `api` from the library. Returns the names of the needed exports the
/// library lacks (empty when everything is there).
std::vector<std::string> ResolvePluginApi(const PluginLibrary& library, unsigned needs, PluginApi* api);

/// The file name of the plug-in library built for this architecture.
std::string PluginFileName();

/// Where the tool looks for the plug-in when none is named, in order: beside
/// the executable's resolved location (links followed), then in the install
/// layout `<that folder>/../lib/quillet/`, so that a relocated or packaged
/// tree finds its own plug-in. Empty when the executable's folder cannot be
/// found; the current folder is never searched.
std::vector<std::string> DefaultPluginPaths();
