// quillet set --from FILE: the values of a table as show --csv or
// show --json writes it, applied per document in one rewrite.
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>

#include "quillet/batch_edit.h"
#include "quillet/commands.h"
#include "quillet/csv_table.h"
#include "quillet/field_change.h"
#include "quillet/field_list.h"
#include "quillet/field_value.h"
#include "quillet/field_values_change.h"
#include "quillet/file_stamp.h"
#include "quillet/new_value.h"
#include "quillet/report.h"
#include "quillet/utf16.h"

namespace {

// show --json gives the authors one by one beside the field; the field
// itself says the same.
const char kAuthorListKey[] = "Tracked changes authors list";

/// One document's row: its cells by field.
struct TableRow {
  std::string file;
  std::vector<std::pair<const FieldInfo*, std::string>> cells;
};

/// Whether two keys name the same thing, in the names of --json or the keys
/// of --json-keys=snake.
bool SameKey(const std::string& a, const std::string& b) {
  const auto folded = [](std::string text) {
    for (char& c : text) c = c == '_' ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  };
  return folded(a) == folded(b);
}

/// One document however the table names it ("a.docx", "./a.docx").
std::string DocumentKey(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::weakly_canonical(std::filesystem::u8path(path), ec);
  return ec ? path : full.u8string();
}

bool IsFileColumn(const std::string& name) { return name == "file" || name == "File" || name == "FILE"; }

bool ReadCsvRows(const std::string& text, const std::vector<FieldInfo>& fields, std::vector<TableRow>* rows,
                 std::string* problem) {
  std::vector<std::vector<std::string>> records;
  if (!ReadCsv(text, &records, problem)) return false;
  if (records.empty()) return *problem = "no header row", false;
  const std::vector<std::string>& header = records[0];
  size_t fileColumn = header.size();
  std::vector<const FieldInfo*> columns;
  bool unknown = false;
  for (size_t c = 0; c < header.size(); ++c) {
    columns.push_back(nullptr);
    if (IsFileColumn(header[c])) {
      fileColumn = c;
      continue;
    }
    columns[c] = FindFieldByName(fields, header[c]);
    if (!columns[c]) {
      ReportFieldNotFound(fields, header[c]);
      unknown = true;
    }
  }
  if (unknown) return *problem = "a column names no field", false;
  if (fileColumn == header.size()) return *problem = "no \"file\" column", false;
  for (size_t r = 1; r < records.size(); ++r) {
    const std::vector<std::string>& record = records[r];
    if (record.size() != header.size()) {
      *problem = "record " + std::to_string(r + 1) + " has " + std::to_string(record.size()) + " cells, the header " +
                 std::to_string(header.size());
      return false;
    }
    TableRow row{record[fileColumn], {}};
    for (size_t c = 0; c < record.size(); ++c)
      if (columns[c]) row.cells.push_back({columns[c], record[c]});
    rows->push_back(row);
  }
  return true;
}

bool ReadJsonRows(const std::string& text, const std::vector<FieldInfo>& fields, std::vector<TableRow>* rows,
                  std::string* problem) {
  size_t start = 0, line = 0;
  bool unknown = false;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string lineText = text.substr(start, end - start);
    start = end + 1;
    ++line;
    if (lineText.find_first_not_of(" \t\r") == std::string::npos) continue;
    const nlohmann::json object = nlohmann::json::parse(lineText, nullptr, false);
    if (!object.is_object() || !object.contains("file") || !object["file"].is_string() || !object.contains("fields") ||
        !object["fields"].is_object()) {
      *problem = "line " + std::to_string(line) + ": not an object with \"file\" and \"fields\" as show --json writes";
      return false;
    }
    TableRow row{object["file"].get<std::string>(), {}};
    for (const auto& [key, value] : object["fields"].items()) {
      if (SameKey(key, kAuthorListKey)) continue;
      const FieldInfo* field = FindFieldByName(fields, key);
      if (!field) {
        ReportFieldNotFound(fields, key);
        unknown = true;
        continue;
      }
      row.cells.push_back({field, value.is_null()     ? std::string()
                                  : value.is_string() ? value.get<std::string>()
                                                      : value.dump()});
    }
    rows->push_back(row);
  }
  if (unknown) return *problem = "a key names no field", false;
  return true;
}

/// The current value in the form the table gives it.
std::string Held(const FieldReading& value) {
  const std::string text = CsvValue(value);
  return text.empty() ? "(empty)" : text;
}

/// The changes a row makes to the document `edited`, or the reason it
/// cannot be applied.
DocumentEdit ApplyRow(const PluginApi& api, const std::string& edited, const TableRow& row) {
  const std::u16string file = Utf8ToUtf16(edited);
  std::vector<PlannedChange> changes;
  std::vector<std::string> refused;
  for (const auto& [field, cell] : row.cells) {
    const FieldReading current = ReadFieldValue(api, file, *field);
    if (cell == CsvValue(current)) continue;
    if (ChangedBy(*field) != "value") {
      NewValue same;
      // A date given in the other accepted form is the same value.
      if (field->fieldType == ft_datetime && !cell.empty() && PrepareNewValue(*field, cell, row.file, &same) &&
          IsCurrentValue(current, same))
        continue;
      refused.push_back(field->name + " cannot be changed here (the document holds " + Held(current) + ", the table " +
                        (cell.empty() ? std::string("(empty)") : cell) + ")");
      continue;
    }
    if (cell.empty() && field->fieldType != ft_string && field->fieldType != ft_stringw) {
      refused.push_back(field->name + " cannot be emptied (the document holds " + Held(current) + ")");
      continue;
    }
    PlannedChange change{field, NewValue()};
    // The cells were checked before any document was changed.
    if (!PrepareNewValue(*field, cell, row.file, &change.value)) continue;
    if (!IsCurrentValue(current, change.value)) changes.push_back(change);
  }
  if (!refused.empty()) {
    DocumentEdit edit;
    edit.result = DocumentEdit::kFailed;
    for (const std::string& reason : refused) edit.text += (edit.text.empty() ? "" : "; ") + reason;
    edit.text += "; nothing was changed";
    return edit;
  }
  if (changes.empty()) return {DocumentEdit::kUnchanged, "nothing to change (unchanged)"};
  return ChangeFieldValues(api, edited, changes);
}

}  // namespace

int RunSetFromCommand(const PluginApi& api, const std::string& tableFile, const BatchTarget& options) {
  std::ifstream stream(std::filesystem::u8path(tableFile), std::ios::binary);
  if (!stream) {
    ReportProblem(tableFile, "cannot be read");
    return kExitProblem;
  }
  const std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
  const std::vector<FieldInfo> fields = ReadFieldList(api);
  std::vector<TableRow> rows;
  std::string problem;
  const size_t first = text.find_first_not_of("\xEF\xBB\xBF \t\r\n");
  const bool json = first != std::string::npos && text[first] == '{';
  if (!(json ? ReadJsonRows(text, fields, &rows, &problem) : ReadCsvRows(text, fields, &rows, &problem))) {
    ReportProblem(tableFile, problem + "; nothing was changed");
    return kExitUsage;
  }
  // Every cell that would be written is checked before any document is
  // changed; empty cells and unchanged columns are judged per document.
  std::map<std::string, const TableRow*> byFile;
  BatchTarget target = options;
  target.paths.clear();
  target.recursive = false;
  // A document reached through two names (hard links) is changed once by
  // the batch, so the second row would be lost without a word.
  std::vector<std::pair<FileStamp, std::string>> stamps;
  for (const TableRow& row : rows) {
    if (row.file.empty() || !byFile.insert({DocumentKey(row.file), &row}).second) {
      ReportProblem(tableFile, row.file.empty() ? "a row names no file; nothing was changed"
                                                : row.file + " has two rows; nothing was changed");
      return kExitUsage;
    }
    FileStamp stamp;
    if (ReadFileStamp(row.file, &stamp)) {
      for (const auto& [other, name] : stamps) {
        if (!IsSameFile(other, stamp)) continue;
        ReportProblem(tableFile, row.file + " and " + name + " are the same file; nothing was changed");
        return kExitUsage;
      }
      stamps.emplace_back(stamp, row.file);
    }
    target.paths.push_back(row.file);
    for (const auto& [field, cell] : row.cells) {
      NewValue value;
      if (cell.empty() || ChangedBy(*field) != "value") continue;
      if (!PrepareNewValue(*field, cell, row.file, &value)) {
        ReportMessage("nothing was changed");
        return kExitUsage;
      }
    }
  }
  if (rows.empty()) {
    WriteOutput("0 documents in " + tableFile + "\n");
    return kExitSuccess;
  }
  // A table of one document still reports like a table.
  if (target.paths.size() == 1) target.paths.push_back(target.paths[0]);
  return RunBatchEdit(target, [&](const DocumentFile& document, const std::string& edited) {
    auto found = byFile.find(DocumentKey(document.shownPath));
    if (found == byFile.end()) return DocumentEdit{DocumentEdit::kFailed, "not a row of the table"};
    return ApplyRow(api, edited, *found->second);
  });
}
