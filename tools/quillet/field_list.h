// The plug-in's field catalogue as the tool sees it through the exports.
#pragma once

#include <string>
#include <vector>

#include "quillet/plugin_api.h"

/// One field as the plug-in describes it.
struct FieldInfo {
  int index = 0;
  std::string name;
  std::string unit;                  // "" for most fields and for choices
  std::vector<std::string> choices;  // the choice texts of a multiple-choice field
  int fieldType = 0;
  int flags = 0;  // 0 when the library cannot tell
};

/// Enumerates the fields until the plug-in reports no more.
std::vector<FieldInfo> ReadFieldList(const PluginApi& api);

/// The field named by `text`: its index in decimal, its name compared
/// without regard to letter case (a hyphen or underscore stands for a
/// space), or the name exiftool gives the property (FieldAliases). Null when
/// none matches.
const FieldInfo* FindFieldByName(const std::vector<FieldInfo>& fields, const std::string& text);

/// Another name of a field: the one exiftool gives the same property.
struct FieldAlias {
  const char* name;
  int index;
};
const std::vector<FieldAlias>& FieldAliases();

/// The catalogue names nearest to a mistyped `text`, nearest first (at most
/// three; none when nothing is near).
std::vector<std::string> NearestFieldNames(const std::vector<FieldInfo>& fields, const std::string& text);

/// Reports that no field is named `text`, with the nearest names.
void ReportFieldNotFound(const std::vector<FieldInfo>& fields, const std::string& text);

/// A short word for a field type ("text", "date", ...).
std::string FieldTypeName(int fieldType);

/// Whether the plug-in accepts new values for the field.
bool IsEditable(const FieldInfo& field);

/// How quillet changes the field: "value" (quillet set), "protect" and
/// "rename-author" (the fields the plug-in changes through requests of
/// their own), or "no".
std::string ChangedBy(const FieldInfo& field);
