#include <memory>

#include "contract/field_index.h"
#include "editing/protection_kinds.h"
#include "quillet/batch_edit.h"
#include "quillet/command_table.h"
#include "quillet/commands.h"
#include "quillet/field_change.h"
#include "quillet/field_list.h"
#include "quillet/new_value.h"
#include "quillet/package_check.h"
#include "quillet/password_input.h"
#include "quillet/report.h"
#include "quillet/utf16.h"
#include "quillet/value_text.h"
#include "text/secret_wiping.h"

namespace {

/// The kind as the plug-in names it, from what the user typed: its name,
/// or the name under which the document itself stores it; "" when it names
/// none.
std::string ProtectionKind(const std::string& typed) {
  for (const ProtectionKindName& known : kProtectionKinds)
    if (Folded(known.kind) == Folded(typed)) return known.kind;
  for (const ProtectionKindName& known : kProtectionKinds)
    if (Folded(known.editValue) == Folded(typed)) return known.kind;
  return "";
}

DocumentEdit Protect(const PluginApi& api, const std::string& edited, const FieldInfo& field, const std::string& kind,
                     const std::u16string& password) {
  const std::u16string file = Utf8ToUtf16(edited);
  const std::string was = Shown(ReadFieldValue(api, file, field), field);
  const bool removing = kind == kNoProtection;
  if (removing && was == kind) {
    // Nothing to remove; a rewrite would only touch the file.
    return {DocumentEdit::kUnchanged, field.name + ": " + was + " (unchanged)"};
  }
  std::u16string value = Utf8ToUtf16(kind);
  if (!removing) {
    value.reserve(value.size() + 1 + password.size() + 1);
    value += u'|';
    value += password;
  }
  // The field shows the kind only; whether the stored password changed is
  // read from the file itself.
  std::string bytesBefore, bytesAfter;
  const bool readBefore = ReadDocumentBytes(edited, &bytesBefore);
  const int result = api.setValueW(file.c_str(), field.index, 0, ft_stringw, value.data(), kSetFlags);
  WipeText(&value);
  if (result != ft_setsuccess) return RefusedChange(edited, field, result, "the protection was not accepted");
  const std::string now = Shown(ReadFieldValue(api, file, field), field);
  const bool fileChanged = !readBefore || !ReadDocumentBytes(edited, &bytesAfter) || bytesAfter != bytesBefore;
  std::string line = was + " -> " + now;
  // Each protection gets a fresh salt, so the same password given again is
  // stored anew as well: "replaced" is true either way, "changed" would not be.
  if (was == now) line = now + (fileChanged ? " (password replaced)" : " (unchanged)");
  return {fileChanged ? DocumentEdit::kChanged : DocumentEdit::kUnchanged, field.name + ": " + line};
}

}  // namespace

int RunProtectCommand(const PluginApi& api, const BatchTarget& target, const std::string& kindText) {
  const std::string problem = ValueTextProblem(kindText);
  if (!problem.empty()) {
    ReportMessage("the kind of protection: " + problem);
    return kExitUsage;
  }
  const std::string kind = ProtectionKind(kindText);
  if (kind.empty()) {
    std::string known;
    for (const ProtectionKindName& candidate : kProtectionKinds)
      known += (known.empty() ? "" : ", ") + std::string(candidate.kind);
    ReportProblem(kindText, "no such kind of protection (one of: " + known + ")");
    return kExitUsage;
  }
  std::vector<FieldInfo> fields = ReadFieldList(api);
  const FieldInfo* field = FieldWithIndex(fields, FIELD_DOCUMENT_PROTECTION);
  if (!field) {
    ReportMessage("the plug-in has no protection field");
    return kExitLibrary;
  }
  // Read once for all documents, and wiped when the last one is done.
  std::u16string password;
  if (kind != kNoProtection) {
    const bool one = NamesOneDocument(target);
    if (!ReadPassword("Password for " + (one ? target.paths[0] : "the documents") + ": ", &password)) return kExitUsage;
  }
  const int exitCode = RunBatchEdit(target, [&](const DocumentFile&, const std::string& edited) {
    return Protect(api, edited, *field, kind, password);
  });
  WipeText(&password);
  return exitCode;
}

void AddProtectCommand(CLI::App* app, CommandTable* table) {
  auto target = std::make_shared<BatchTarget>();
  auto kind = std::make_shared<std::string>();
  CLI::App* protectCommand = app->add_subcommand(
      "protect",
      "Set the document protection of each document; the password is read once from standard input, never from "
      "arguments");
  protectCommand
      ->add_option("arguments", target->paths,
                   "PATH... KIND: documents and folders, then No protection, Read-only, Filling in forms, Comments or "
                   "Tracked changes")
      ->required();
  AddBatchOptions(protectCommand, target.get());
  protectCommand->footer(
      "Examples:\n"
      "  quillet protect contract.docx read-only < password.txt\n"
      "  quillet protect -r contracts/ \"Filling in forms\"      (the password is asked once)\n"
      "  quillet protect contract.docx \"No protection\"");
  Command command;
  command.parsed = protectCommand;
  command.needs = kNeedCatalogue | kNeedValues | kNeedSetValues;
  // The kind is the last argument, after the documents.
  command.check = [target, kind] {
    if (target->paths.size() < 2) {
      ReportMessage("protect takes the documents, then the kind of protection");
      return kExitUsage;
    }
    *kind = target->paths.back();
    target->paths.pop_back();
    return kExitSuccess;
  };
  command.run = [target, kind](const PluginApi& api) { return RunProtectCommand(api, *target, *kind); };
  table->push_back(std::move(command));
}
