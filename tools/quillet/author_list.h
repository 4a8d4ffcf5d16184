// The authors of tracked changes one by one. The plug-in's field joins them
// with ", ", so "Seeley, Jason" reads like two authors; the tool asks the
// plug-in itself which names are whole.
#pragma once

#include <string>
#include <vector>

#include "quillet/field_list.h"
#include "quillet/plugin_api.h"

/// Splits the authors field's text `joined` of the document (full UTF-8
/// path) into the names it was made of. A text without ", " is one name.
/// Otherwise every run of its comma-separated pieces is a candidate name:
/// on a private copy of the document each candidate is renamed to a marker
/// of its own, and the field then shows exactly the markers of the real
/// names. False when that cannot tell (the copy or the renaming fails, or a
/// name holds what a renaming request cannot carry).
bool SplitAuthorNames(const PluginApi& api, const std::string& document, const FieldInfo& authorsField,
                      const std::string& joined, std::vector<std::string>* names);
