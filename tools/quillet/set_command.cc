#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "package/word_package_names.h"
#include "quillet/commands.h"
#include "quillet/console.h"
#include "quillet/field_list.h"
#include "quillet/field_value.h"
#include "quillet/file_time.h"
#include "quillet/file_walk.h"
#include "quillet/package_check.h"
#include "quillet/report.h"
#include "quillet/utf16.h"
#include "quillet/value_text.h"

namespace {

// The two fields that the host changes through the plug-in's own dialogs;
// the tool has a command for each instead.
constexpr int kProtectionField = 23;
constexpr int kAuthorsField = 28;

// A file manager changing one field of one file marks the call as both the
// first and the last of its batch.
constexpr int kSetFlags = setflags_first_attribute | setflags_last_attribute;

/// Protection kinds as the plug-in names them, in the order shown to users.
const char* const kProtectionKinds[] = {"No protection", "Read-only", "Filling in forms", "Comments",
                                        "Tracked changes"};

/// Lower-case letters and digits only, so that "read-only", "ReadOnly" and
/// "Read only" compare equal.
std::string Folded(const std::string& text) {
  std::string out;
  for (char c : text)
    if (std::isalnum(static_cast<unsigned char>(c)))
      out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return out;
}

bool CheckDocument(const std::string& path) {
  std::error_code ec;
  auto status = std::filesystem::status(std::filesystem::u8path(path), ec);
  if (ec || !std::filesystem::exists(status)) {
    ReportProblem(path, "no such file");
    return false;
  }
  if (std::filesystem::is_directory(status)) {
    ReportProblem(path, "is a folder");
    return false;
  }
  if (!IsWordPackageName(path)) {
    ReportProblem(path, std::string("not a Word document (") + kWordPackageExtensions + ")");
    return false;
  }
  if (!HasUtf16Form(FullPath(path))) {
    ReportProblem(path, "the name is not UTF-8, so it cannot be passed to the plug-in");
    return false;
  }
  return true;
}

std::string Shown(const FieldReading& value, const FieldInfo& field) {
  std::string text = DisplayText(value, field);
  return text.empty() ? "(empty)" : text;
}

std::string ChoiceList(const FieldInfo& field) {
  std::string text;
  // Quoted, since a choice text may hold a comma itself.
  for (const std::string& choice : field.choices) text += (text.empty() ? "\"" : ", \"") + choice + "\"";
  return text;
}

/// Reports a change the plug-in did not make; `rejected` explains a value it
/// refuses.
int ReportRefusal(const std::string& path, const FieldInfo& field, int result, const std::string& rejected) {
  switch (result) {
    case ft_notsupported:
      ReportProblem(path, field.name + ": this field cannot be changed");
      break;
    case ft_fieldempty:
      ReportProblem(path, field.name + ": " + rejected);
      break;
    case ft_fileerror: {
      // The plug-in answers only that it failed; the file may tell why.
      const std::string why = DocumentChangeProblem(FullPath(path));
      ReportProblem(path, field.name + ": the file could not be changed; it is left as it was" +
                              (why.empty() ? "" : " (" + why + ")"));
      break;
    }
    default:
      ReportProblem(path, field.name + ": the plug-in answered " + std::to_string(result));
      break;
  }
  return kExitProblem;
}

/// Calls ContentSetValueW and reports the outcome with the field's value
/// before and after. `rejected` explains a value the plug-in refuses.
int ApplyChange(const PluginApi& api, const std::string& path, const FieldInfo& field, int fieldType, void* value,
                const std::string& rejected) {
  const std::u16string file = Utf8ToUtf16(FullPath(path));
  FieldReading before = ReadFieldValue(api, file, field);
  int result = api.setValueW(file.c_str(), field.index, 0, fieldType, value, kSetFlags);
  if (result != ft_setsuccess) return ReportRefusal(path, field, result, rejected);
  FieldReading after = ReadFieldValue(api, file, field);
  std::string was = Shown(before, field), now = Shown(after, field);
  WriteOutput(path + ": " + field.name + ": " + (was == now ? now + " (unchanged)" : was + " -> " + now) + "\n");
  return kExitSuccess;
}

bool ParseWholeNumber(const std::string& text, long long low, long long high, long long* number) {
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
  errno = 0;
  char* end = nullptr;
  long long value = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || value < low || value > high) return false;
  *number = value;
  return true;
}

bool ParseYesNo(const std::string& text, bool* value) {
  std::string folded = Folded(text);
  if (folded == "yes" || folded == "true" || folded == "1" || folded == "on") return *value = true, true;
  if (folded == "no" || folded == "false" || folded == "0" || folded == "off") return *value = false, true;
  return false;
}

/// The password for a protection: hidden from the terminal, or the first
/// line of standard input when that is not a terminal.
bool ReadPassword(const std::string& path, std::u16string* password) {
  if (StandardInputIsTerminal()) {
    std::u16string again;
    if (!ReadHiddenLine("Password for " + path + ": ", password)) return false;
    if (!ReadHiddenLine("Repeat the password: ", &again)) {
      WipeText(password);
      return false;
    }
    bool same = again == *password;
    WipeText(&again);
    if (!same) {
      WipeText(password);
      ReportMessage("the two passwords differ; nothing was changed");
      return false;
    }
    return true;
  }
  std::string bytes;
  bytes.reserve(1024);
  bool any = false;
  for (int c = std::fgetc(stdin); c != EOF; c = std::fgetc(stdin)) {
    any = true;
    if (c == '\n') break;
    bytes.push_back(static_cast<char>(c));
  }
  if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
  if (!any) {
    ReportMessage("no password on standard input (an empty line protects without a password)");
    return false;
  }
  // Replaced bytes would protect the document with a password nobody can
  // type; the check names an offset, never the password.
  const std::string problem = ValueTextProblem(bytes, false);
  if (!problem.empty()) {
    WipeText(&bytes);
    ReportMessage("the password: " + problem + "; nothing was changed");
    return false;
  }
  *password = Utf8ToUtf16(bytes);
  WipeText(&bytes);
  return true;
}

const FieldInfo* FieldWithIndex(const std::vector<FieldInfo>& fields, int index) {
  for (const FieldInfo& field : fields)
    if (field.index == index) return &field;
  return nullptr;
}

}  // namespace

int RunSetCommand(const PluginApi& api, const std::string& path, const std::string& fieldName,
                  const std::string& valueText) {
  std::vector<FieldInfo> fields = ReadFieldList(api);
  const FieldInfo* field = FindFieldByName(fields, fieldName);
  if (!field) {
    ReportProblem(fieldName, "no such field (see 'quillet fields')");
    return kExitProblem;
  }
  if (field->index == kProtectionField) {
    // A password never travels on the command line, where other users and
    // the shell history can see it.
    ReportProblem(field->name, "use 'quillet protect PATH KIND'; the password is read from standard input");
    return kExitProblem;
  }
  // Checked for every kind of field, so that no value is ever passed on
  // with bytes replaced.
  const std::string problem = ValueTextProblem(valueText);
  if (!problem.empty()) {
    ReportProblem(path, field->name + ": " + problem);
    return kExitProblem;
  }
  if (!CheckDocument(path)) return kExitProblem;

  const std::string notAccepted = "the value was not accepted";
  switch (field->fieldType) {
    case ft_string:
    case ft_stringw:
    case ft_fulltext:
    case ft_fulltextw: {
      std::u16string text = Utf8ToUtf16(valueText);
      return ApplyChange(api, path, *field, ft_stringw, text.data(), notAccepted);
    }
    case ft_datetime: {
      uint64_t fileTime = 0;
      if (!ParseIsoDateTime(valueText, &fileTime)) {
        ReportProblem(valueText, "not a date (for example 2019-03-05, 2019-03-05T11:22:33 or 2019-03-05T11:22:33Z)");
        return kExitProblem;
      }
      HostFileTime value{static_cast<uint32_t>(fileTime & 0xFFFFFFFFu), static_cast<uint32_t>(fileTime >> 32)};
      return ApplyChange(api, path, *field, ft_datetime, &value, notAccepted);
    }
    case ft_numeric_32:
    case ft_numeric_64: {
      long long number = 0;
      bool wide = field->fieldType == ft_numeric_64;
      if (!ParseWholeNumber(valueText, wide ? INT64_MIN : INT32_MIN, wide ? INT64_MAX : INT32_MAX, &number)) {
        ReportProblem(valueText, "not a whole number");
        return kExitProblem;
      }
      int32_t narrow = static_cast<int32_t>(number);
      int64_t full = number;
      return ApplyChange(api, path, *field, field->fieldType, wide ? static_cast<void*>(&full) : &narrow,
                         "the value is out of range for this field");
    }
    case ft_numeric_floating: {
      char* end = nullptr;
      double number = std::strtod(valueText.c_str(), &end);
      if (valueText.empty() || *end != '\0') {
        ReportProblem(valueText, "not a number");
        return kExitProblem;
      }
      return ApplyChange(api, path, *field, ft_numeric_floating, &number, notAccepted);
    }
    case ft_boolean: {
      bool yes = false;
      if (!ParseYesNo(valueText, &yes)) {
        ReportProblem(valueText, "not yes or no");
        return kExitProblem;
      }
      int32_t value = yes ? 1 : 0;
      return ApplyChange(api, path, *field, ft_boolean, &value, notAccepted);
    }
    case ft_multiplechoice: {
      // The plug-in takes the exact choice text; letter case and spacing
      // typed by the user are mapped onto it.
      std::string choice = valueText;
      for (const std::string& known : field->choices)
        if (Folded(known) == Folded(valueText)) choice = known;
      return ApplyChange(api, path, *field, ft_multiplechoice, choice.data(),
                         "not one of the choices: " + ChoiceList(*field));
    }
    default:
      ReportProblem(field->name, "cannot be set from the command line");
      return kExitProblem;
  }
}

int RunProtectCommand(const PluginApi& api, const std::string& path, const std::string& kindText) {
  const std::string problem = ValueTextProblem(kindText);
  if (!problem.empty()) {
    ReportProblem(path, "Document protection: " + problem);
    return kExitProblem;
  }
  std::string kind;
  std::string known;
  for (const char* candidate : kProtectionKinds) {
    known += (known.empty() ? "" : ", ") + std::string(candidate);
    if (Folded(candidate) == Folded(kindText)) kind = candidate;
  }
  // The names under which the document itself stores the kinds.
  static const std::pair<const char*, const char*> kAliases[] = {
      {"none", "No protection"}, {"forms", "Filling in forms"}, {"trackedchanges", "Tracked changes"}};
  for (const auto& [alias, name] : kAliases)
    if (Folded(kindText) == alias) kind = name;
  if (kind.empty()) {
    ReportProblem(kindText, "no such kind of protection (one of: " + known + ")");
    return kExitProblem;
  }
  std::vector<FieldInfo> fields = ReadFieldList(api);
  const FieldInfo* field = FieldWithIndex(fields, kProtectionField);
  if (!field) {
    ReportMessage("the plug-in has no protection field");
    return kExitProblem;
  }
  if (!CheckDocument(path)) return kExitProblem;

  std::u16string value = Utf8ToUtf16(kind);
  if (kind != kProtectionKinds[0]) {
    std::u16string password;
    if (!ReadPassword(path, &password)) return kExitProblem;
    value.reserve(value.size() + 1 + password.size() + 1);
    value += u'|';
    value += password;
    WipeText(&password);
  }
  int exitCode = ApplyChange(api, path, *field, ft_stringw, value.data(), "the protection was not accepted");
  WipeText(&value);
  return exitCode;
}

int RunRenameAuthorCommand(const PluginApi& api, const std::string& path, bool all,
                           const std::vector<std::string>& names) {
  if (names.size() != (all ? 1u : 2u)) {
    ReportMessage(all ? "rename-author --all takes one new name" : "rename-author takes the old and the new name");
    return kExitUsage;
  }
  const std::string oldName = all ? "" : names[0];
  const std::string& newName = names.back();
  if (!all && oldName.empty()) {
    // An empty old name means "every author" to the plug-in; that must be
    // asked for with --all.
    ReportMessage("the old author name is empty (use --all to rename every author)");
    return kExitProblem;
  }
  if (newName.empty()) {
    ReportMessage("the new author name is empty");
    return kExitProblem;
  }
  for (size_t i = 0; i < names.size(); ++i) {
    const bool isNew = i + 1 == names.size();
    const std::string problem = ValueTextProblem(names[i]);
    if (!problem.empty()) {
      ReportProblem(path, (isNew ? "the new author name: " : "the old author name: ") + problem);
      return kExitProblem;
    }
  }
  for (const std::string& name : names) {
    if (name.find_first_of("\t\r\n") != std::string::npos) {
      ReportProblem(name, "an author name cannot hold tabs or line breaks");
      return kExitProblem;
    }
  }
  std::vector<FieldInfo> fields = ReadFieldList(api);
  const FieldInfo* field = FieldWithIndex(fields, kAuthorsField);
  if (!field) {
    ReportMessage("the plug-in has no field for the authors of tracked changes");
    return kExitProblem;
  }
  if (!CheckDocument(path)) return kExitProblem;

  // "OLD|NEW" splits at the first bar, so an old name holding one goes in
  // the line form the plug-in also reads.
  std::string request =
      oldName.find('|') == std::string::npos ? oldName + "|" + newName : "PAIR\t" + oldName + "\t" + newName;
  std::u16string value = Utf8ToUtf16(request);

  // The field shows the authors of tracked changes only; comment authors
  // (and the document's list of people) are renamed as well but no field
  // shows them. Whether the document changed is therefore read from the
  // file itself.
  const std::u16string file = Utf8ToUtf16(FullPath(path));
  std::string bytesBefore, bytesAfter;
  const bool readBefore = ReadDocumentBytes(FullPath(path), &bytesBefore);
  FieldReading before = ReadFieldValue(api, file, *field);
  int result = api.setValueW(file.c_str(), field->index, 0, ft_stringw, value.data(), kSetFlags);
  if (result != ft_setsuccess) return ReportRefusal(path, *field, result, "the renaming was not accepted");
  FieldReading after = ReadFieldValue(api, file, *field);
  const bool documentChanged =
      !readBefore || !ReadDocumentBytes(FullPath(path), &bytesAfter) || bytesAfter != bytesBefore;
  const std::string was = Shown(before, *field), now = Shown(after, *field);
  const std::string who = all ? "every author" : oldName;
  const std::string tracked =
      after.kind == ValueKind::Empty ? "no authors of tracked changes" : field->name + ": " + now;
  std::string line;
  if (was != now) {
    line = field->name + ": " + was + " -> " + now;
  } else if (documentChanged) {
    line = who + " -> " + newName + " in comments or the list of people; " +
           (after.kind == ValueKind::Empty ? tracked : tracked + " (none renamed)");
  } else if (all) {
    line = "no author was renamed (" + tracked + "); the document is unchanged";
  } else {
    line = "no author named " + oldName + " (" + tracked + "); the document is unchanged";
  }
  WriteOutput(path + ": " + line + "\n");
  return kExitSuccess;
}
