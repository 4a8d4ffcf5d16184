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
    // Refusals of the field or the value would be the same for any
    // document: the command line asked for something impossible.
    case ft_notsupported:
      ReportProblem(path, field.name + ": this field cannot be changed");
      return kExitUsage;
    case ft_fieldempty:
      ReportProblem(path, field.name + ": " + rejected);
      return kExitUsage;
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
  // Values found equal are never written (see IsCurrentValue); one that was
  // written and reads the same is said to be written.
  WriteOutput(path + ": " + field.name + ": " +
              (was == now ? now + " (written; it reads as before)" : was + " -> " + now) + "\n");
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

/// A value ready for ContentSetValueW, in the form its field type takes.
struct NewValue {
  int fieldType = 0;
  std::u16string text;   // text fields
  std::string choice;    // multiple-choice fields (narrow, as hosts pass them)
  HostFileTime date{};   // date fields
  int32_t narrow = 0;    // 32-bit numbers and switches
  int64_t wide = 0;      // 64-bit numbers
  double floating = 0;   // floating-point numbers
  std::string rejected;  // what to say when the plug-in refuses it

  void* Data() {
    switch (fieldType) {
      case ft_stringw:
        return text.data();
      case ft_multiplechoice:
        return choice.data();
      case ft_datetime:
        return &date;
      case ft_numeric_64:
        return &wide;
      case ft_numeric_floating:
        return &floating;
      default:
        return &narrow;
    }
  }
};

/// Turns the text typed for a field into the value the plug-in takes.
/// Reports the mistake and returns false when the text is no such value.
bool PrepareNewValue(const FieldInfo& field, const std::string& valueText, const std::string& path, NewValue* value) {
  if (field.index == kProtectionField) {
    // A password never travels on the command line, where other users and
    // the shell history can see it.
    ReportProblem(field.name, "use 'quillet protect PATH KIND'; the password is read from standard input");
    return false;
  }
  // Checked for every kind of field, so that no value is ever passed on
  // with bytes replaced.
  const std::string problem = ValueTextProblem(valueText);
  if (!problem.empty()) {
    ReportProblem(path, field.name + ": " + problem);
    return false;
  }
  value->rejected = "the value was not accepted";
  switch (field.fieldType) {
    case ft_string:
    case ft_stringw:
    case ft_fulltext:
    case ft_fulltextw:
      value->fieldType = ft_stringw;
      value->text = Utf8ToUtf16(valueText);
      return true;
    case ft_datetime: {
      if (valueText.empty()) {
        // The plug-in writes a date only from a date value; it has no way to
        // empty one, and a made-up date would be worse than the old one.
        ReportProblem(path, field.name +
                                ": a date cannot be removed (the plug-in only writes dates); "
                                "the document is unchanged");
        return false;
      }
      uint64_t fileTime = 0;
      switch (ParseDateTime(valueText, &fileTime)) {
        case DateReading::kRead:
          break;
        case DateReading::kNotADate:
          ReportProblem(valueText,
                        "not a date (for example 2019-03-05, 2019-03-05T11:22:33, 2019-03-05T11:22:33Z, "
                        "2019-03-05T11:22:33+01:00 or 2019:03:05 11:22:33)");
          return false;
        case DateReading::kInGap:
          ReportProblem(valueText,
                        "this local time does not exist: the clocks skip it when daylight saving time begins "
                        "(give the time with an offset, such as +01:00, or in UTC with Z)");
          return false;
        case DateReading::kAmbiguous:
          ReportProblem(valueText,
                        "this local time occurs twice, when daylight saving time ends; give an offset, such as "
                        "+01:00, or Z for UTC, to say which is meant");
          return false;
      }
      value->fieldType = ft_datetime;
      value->date = HostFileTime{static_cast<uint32_t>(fileTime & 0xFFFFFFFFu), static_cast<uint32_t>(fileTime >> 32)};
      return true;
    }
    case ft_numeric_32:
    case ft_numeric_64: {
      long long number = 0;
      const bool wide = field.fieldType == ft_numeric_64;
      if (!ParseWholeNumber(valueText, wide ? INT64_MIN : INT32_MIN, wide ? INT64_MAX : INT32_MAX, &number)) {
        ReportProblem(valueText, "not a whole number");
        return false;
      }
      value->fieldType = field.fieldType;
      value->narrow = static_cast<int32_t>(number);
      value->wide = number;
      value->rejected = "the value is out of range for this field";
      return true;
    }
    case ft_numeric_floating: {
      char* end = nullptr;
      double number = std::strtod(valueText.c_str(), &end);
      if (valueText.empty() || *end != '\0') {
        ReportProblem(valueText, "not a number");
        return false;
      }
      value->fieldType = ft_numeric_floating;
      value->floating = number;
      return true;
    }
    case ft_boolean: {
      bool yes = false;
      if (!ParseYesNo(valueText, &yes)) {
        ReportProblem(valueText, "not yes or no");
        return false;
      }
      value->fieldType = ft_boolean;
      value->narrow = yes ? 1 : 0;
      return true;
    }
    case ft_multiplechoice: {
      // The plug-in takes the exact choice text; letter case and spacing
      // typed by the user are mapped onto it.
      for (const std::string& known : field.choices)
        if (Folded(known) == Folded(valueText)) value->choice = known;
      if (value->choice.empty() && !field.choices.empty()) {
        ReportProblem(path, field.name + ": not one of the choices: " + ChoiceList(field));
        return false;
      }
      if (value->choice.empty()) value->choice = valueText;
      value->fieldType = ft_multiplechoice;
      value->rejected = "not one of the choices: " + ChoiceList(field);
      return true;
    }
    default:
      ReportProblem(field.name, "cannot be set from the command line");
      return false;
  }
}

/// Whether the field already holds the new value, as far as the plug-in
/// shows it (dates to the second).
bool IsCurrentValue(const FieldReading& current, const NewValue& value) {
  switch (value.fieldType) {
    case ft_stringw:
      return current.kind == ValueKind::Empty
                 ? value.text.empty()
                 : current.kind == ValueKind::Text && Utf8ToUtf16(current.text) == value.text;
    case ft_multiplechoice:
      return (current.kind == ValueKind::Choice || current.kind == ValueKind::Text) && current.text == value.choice;
    case ft_datetime: {
      const uint64_t wanted = (static_cast<uint64_t>(value.date.dwHighDateTime) << 32) | value.date.dwLowDateTime;
      return current.kind == ValueKind::DateTime && current.fileTime / 10000000 == wanted / 10000000;
    }
    case ft_numeric_32:
      return current.kind == ValueKind::Integer && current.integer == value.narrow;
    case ft_numeric_64:
      return current.kind == ValueKind::Integer && current.integer == value.wide;
    case ft_numeric_floating:
      return current.kind == ValueKind::Floating && current.floating == value.floating;
    case ft_boolean:
      return current.kind == ValueKind::Boolean && current.boolean == (value.narrow != 0);
    default:
      return false;
  }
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
    return kExitUsage;
  }
  NewValue value;
  // Every mistake in the value is found before any file is looked at.
  if (!PrepareNewValue(*field, valueText, path, &value)) return kExitUsage;
  if (!CheckDocument(path)) return kExitProblem;
  const FieldReading current = ReadFieldValue(api, Utf8ToUtf16(FullPath(path)), *field);
  if (IsCurrentValue(current, value)) {
    // Rewriting would change nothing but the file's time and identity.
    WriteOutput(path + ": " + field->name + ": " + Shown(current, *field) + " (unchanged)\n");
    return kExitSuccess;
  }
  return ApplyChange(api, path, *field, value.fieldType, value.Data(), value.rejected);
}

int RunProtectCommand(const PluginApi& api, const std::string& path, const std::string& kindText) {
  const std::string problem = ValueTextProblem(kindText);
  if (!problem.empty()) {
    ReportProblem(path, "Document protection: " + problem);
    return kExitUsage;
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
    return kExitUsage;
  }
  std::vector<FieldInfo> fields = ReadFieldList(api);
  const FieldInfo* field = FieldWithIndex(fields, kProtectionField);
  if (!field) {
    ReportMessage("the plug-in has no protection field");
    return kExitLibrary;
  }
  if (!CheckDocument(path)) return kExitProblem;

  const std::u16string file = Utf8ToUtf16(FullPath(path));
  const FieldReading before = ReadFieldValue(api, file, *field);
  const std::string was = Shown(before, *field);
  if (kind == kProtectionKinds[0] && was == kind) {
    // Nothing to remove; a rewrite would only touch the file.
    WriteOutput(path + ": " + field->name + ": " + was + " (unchanged)\n");
    return kExitSuccess;
  }
  std::u16string value = Utf8ToUtf16(kind);
  if (kind != kProtectionKinds[0]) {
    std::u16string password;
    if (!ReadPassword(path, &password)) return kExitUsage;
    value.reserve(value.size() + 1 + password.size() + 1);
    value += u'|';
    value += password;
    WipeText(&password);
  }
  // The field shows the kind only; whether the stored password changed is
  // read from the file itself.
  std::string bytesBefore, bytesAfter;
  const bool readBefore = ReadDocumentBytes(FullPath(path), &bytesBefore);
  const int result = api.setValueW(file.c_str(), field->index, 0, ft_stringw, value.data(), kSetFlags);
  WipeText(&value);
  if (result != ft_setsuccess) return ReportRefusal(path, *field, result, "the protection was not accepted");
  const std::string now = Shown(ReadFieldValue(api, file, *field), *field);
  const bool fileChanged = !readBefore || !ReadDocumentBytes(FullPath(path), &bytesAfter) || bytesAfter != bytesBefore;
  std::string line = was + " -> " + now;
  // Each protection gets a fresh salt, so the same password given again is
  // stored anew as well: "replaced" is true either way, "changed" would not be.
  if (was == now) line = now + (fileChanged ? " (password replaced)" : " (unchanged)");
  WriteOutput(path + ": " + field->name + ": " + line + "\n");
  return kExitSuccess;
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
    return kExitUsage;
  }
  if (newName.empty()) {
    ReportMessage("the new author name is empty");
    return kExitUsage;
  }
  for (size_t i = 0; i < names.size(); ++i) {
    const bool isNew = i + 1 == names.size();
    const std::string problem = ValueTextProblem(names[i]);
    if (!problem.empty()) {
      ReportProblem(path, (isNew ? "the new author name: " : "the old author name: ") + problem);
      return kExitUsage;
    }
  }
  for (const std::string& name : names) {
    if (name.find_first_of("\t\r\n") != std::string::npos) {
      ReportProblem(name, "an author name cannot hold tabs or line breaks");
      return kExitUsage;
    }
  }
  std::vector<FieldInfo> fields = ReadFieldList(api);
  const FieldInfo* field = FieldWithIndex(fields, kAuthorsField);
  if (!field) {
    ReportMessage("the plug-in has no field for the authors of tracked changes");
    return kExitLibrary;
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
    // Asked to rename someone who is not there: most likely a misspelt
    // name, which a script must be able to see.
    ReportProblem(path, "no author named " + oldName + " in tracked changes or comments (" + tracked +
                            "); the document is unchanged");
    return kExitProblem;
  }
  WriteOutput(path + ": " + line + "\n");
  return kExitSuccess;
}
