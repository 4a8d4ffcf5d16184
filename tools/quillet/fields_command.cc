/*
 * Implements the fields subcommand, which lists the plug-in's catalogue either as one JSON array
 * or as an aligned text table. AddFieldsCommand registers the subcommand and its --json flag with
 * CLI11. It also queues a Command whose run calls RunFieldsCommand with the API once the catalogue
 * and flags it needs are available.
 */
#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>

#include "quillet/command_table.h"
#include "quillet/commands.h"
#include "quillet/field_list.h"
#include "quillet/report.h"

namespace {

// When a field has choices they are shown joined by " | "; otherwise its unit is shown.
std::string UnitsColumn(const FieldInfo& field) {
  if (field.choices.empty()) return field.unit;
  std::string text;
  for (const std::string& choice : field.choices) text += (text.empty() ? "" : " | ") + choice;
  return text;
}

// Pads up to the width and never shortens longer text.
std::string Padded(const std::string& text, size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

}  // namespace

int RunFieldsCommand(const PluginApi& api, bool json) {
  std::vector<FieldInfo> fields = ReadFieldList(api);
  if (json) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const FieldInfo& field : fields) {
      nlohmann::ordered_json row;
      row["index"] = field.index;
      row["name"] = field.name;
      row["type"] = FieldTypeName(field.fieldType);
      if (!field.unit.empty()) row["unit"] = field.unit;
      if (!field.choices.empty()) row["choices"] = field.choices;
      row["editable"] = IsEditable(field);
      row["change"] = ChangedBy(field);
      list.push_back(row);
    }
    // Written compact (indent -1); text that is not valid UTF-8 is replaced rather than making the
    // dump throw.
    WriteOutput(list.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n");
    return kExitSuccess;
  }

  // The columns start as wide as their headings, "Name" and "Type".
  size_t nameWidth = 4, typeWidth = 4;
  for (const FieldInfo& field : fields) {
    nameWidth = std::max(nameWidth, field.name.size());
    typeWidth = std::max(typeWidth, FieldTypeName(field.fieldType).size());
  }
  std::string out = Padded("#", 3) + "  " + Padded("Name", nameWidth) + "  " + Padded("Type", typeWidth) +
                    "  Changed by     Unit or choices\n";
  for (const FieldInfo& field : fields) {
    std::string index = std::to_string(field.index);
    // The index is right-aligned in three columns, and the change word is padded to 13, the length
    // of "rename-author". The padding leaves trailing spaces when the last column is empty, so
    // they are trimmed before the line is added.
    std::string line = std::string(index.size() < 3 ? 3 - index.size() : 0, ' ') + index + "  " +
                       Padded(field.name, nameWidth) + "  " + Padded(FieldTypeName(field.fieldType), typeWidth) + "  " +
                       Padded(ChangedBy(field), 13) + "  " + UnitsColumn(field);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
  }
  WriteOutput(out);
  return kExitSuccess;
}

void AddFieldsCommand(CLI::App* app, CommandTable* table) {
  // The flag's storage is shared with the run lambda so that it outlives this function: CLI11
  // writes it while parsing, and run reads it later.
  auto json = std::make_shared<bool>(false);
  CLI::App* fields = app->add_subcommand("fields", "List the fields the plug-in offers");
  fields->footer(
      "Examples:\n"
      "  quillet fields\n"
      "  quillet fields --json | jq -r '.[] | select(.editable) | .name'");
  fields->add_flag("--json", *json, "One JSON array");
  Command command;
  command.parsed = fields;
  command.needs = kNeedCatalogue | kNeedFlags;
  command.run = [json](const PluginApi& api) { return RunFieldsCommand(api, *json); };
  table->push_back(std::move(command));
}
