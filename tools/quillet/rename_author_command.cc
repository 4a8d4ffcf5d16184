/*
 * Adds the rename-author subcommand. The parser gathers documents followed by the names. The check
 * step splits the last one or two arguments off as the new and old names. The run step validates
 * the names, finds the field for tracked-change authors and hands each document to the batch
 * editor. Rename turns one document's renaming into a changed, unchanged or missed result with a
 * descriptive line. With --all the old name stays empty, which the renaming reads as every author.
 */
#include <memory>

#include "contract/field_index.h"
#include "quillet/author_renaming.h"
#include "quillet/batch_edit.h"
#include "quillet/command_table.h"
#include "quillet/commands.h"
#include "quillet/field_change.h"
#include "quillet/field_list.h"
#include "quillet/report.h"

namespace {

DocumentEdit Rename(const PluginApi& api, const std::string& edited, const FieldInfo& field, const std::string& oldName,
                    const std::string& newName) {
  // The renaming yields the field's reading before and after, plus whether anything outside that
  // field changed.
  const AuthorRenaming renaming = RenameAuthors(api, edited, field, AuthorRenameRequest(oldName, newName));
  if (renaming.result != ft_setsuccess)
    return RefusedChange(edited, field, renaming.result, "the renaming was not accepted");
  const std::string was = Shown(renaming.before, field), now = Shown(renaming.after, field);
  const std::string who = oldName.empty() ? "every author" : oldName;
  const std::string tracked =
      renaming.after.kind == ValueKind::Empty ? "no authors of tracked changes" : field.name + ": " + now;
  // A visible change in the field wins. Otherwise documentChanged covers names replaced only in
  // comments or the list of people, which the field cannot show.
  if (was != now) return {DocumentEdit::kChanged, field.name + ": " + was + " -> " + now};
  if (renaming.documentChanged) {
    return {DocumentEdit::kChanged,
            who + " -> " + newName + " in comments or the list of people; " +
                (renaming.after.kind == ValueKind::Empty ? tracked : tracked + " (none renamed)")};
  }
  // With --all no particular name was sought, so nothing renamed is a plain unchanged result
  // rather than a miss.
  if (oldName.empty()) {
    return {DocumentEdit::kUnchanged, "no author was renamed (" + tracked + "); the document is unchanged"};
  }
  DocumentEdit missed{DocumentEdit::kUnchanged, "no author named " + oldName + " in tracked changes or comments (" +
                                                    tracked + "); the document is unchanged"};
  // Flags this document as lacking the old name, which a plain unchanged result does not.
  missed.missed = true;
  return missed;
}

}  // namespace

int RunRenameAuthorCommand(const PluginApi& api, BatchTarget target, bool all, const std::string& oldName,
                           const std::string& newName) {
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
  // With --all the old name is empty and is not checked.
  if (!all && !CheckAuthorName(oldName, "the old author name")) return kExitUsage;
  if (!CheckAuthorName(newName, "the new author name")) return kExitUsage;
  std::vector<FieldInfo> fields = ReadFieldList(api);
  const FieldInfo* field = FieldWithIndex(fields, FIELD_TRACKED_CHANGES_AUTHORS);
  if (!field) {
    ReportMessage("the plug-in has no field for the authors of tracked changes");
    return kExitLibrary;
  }
  // Set here because target is taken by value and passed on to the batch run.
  target.missedByAll =
      "no author named " + oldName + " in the tracked changes or comments of any document; nothing was changed";
  // The lambda holds field by reference; it points into the local fields vector, which stays alive
  // and unresized until RunBatchEdit returns.
  return RunBatchEdit(target, [&](const DocumentFile&, const std::string& edited) {
    return Rename(api, edited, *field, oldName, newName);
  });
}

void AddRenameAuthorCommand(CLI::App* app, CommandTable* table) {
  // Shared pointers let the parser fill these values and let the check and run lambdas, stored in
  // the table, read them after this function returns.
  auto target = std::make_shared<BatchTarget>();
  auto all = std::make_shared<bool>(false);
  auto names = std::make_shared<std::pair<std::string, std::string>>();  // old, new
  CLI::App* renameCommand = app->add_subcommand(
      "rename-author", "Rename an author of tracked changes and comments, or all of them, in each document");
  renameCommand->add_flag("--all", *all, "Give every author the new name: PATH... NEW");
  renameCommand->add_option("arguments", target->paths, "PATH... OLD NEW: documents and folders, then the names")
      ->required();
  AddBatchOptions(renameCommand, target.get());
  renameCommand->footer(
      "Examples:\n"
      "  quillet rename-author -r minutes/ \"Bob Stone\" \"Robert Stone\"\n"
      "  quillet rename-author --all --dry-run offer.docx \"Example Ltd\"");
  Command command;
  command.parsed = renameCommand;
  command.needs = kNeedCatalogue | kNeedValues | kNeedSetValues;
  // The names are the last arguments, after the documents.
  command.check = [target, all, names] {
    // For example, "a.docx b.docx Old New" without --all gives count 2 and needs at least 3
    // arguments. New and Old are taken, and paths shrink to the two documents. With --all, "a.docx
    // New" needs 2.
    const size_t count = *all ? 1 : 2;
    if (target->paths.size() < count + 1) {
      ReportMessage(*all ? "rename-author --all takes the documents and the new name"
                         : "rename-author takes the documents, then the old and the new name");
      return kExitUsage;
    }
    names->second = target->paths.back();
    if (!*all) names->first = target->paths[target->paths.size() - 2];
    target->paths.resize(target->paths.size() - count);
    return kExitSuccess;
  };
  command.run = [target, all, names](const PluginApi& api) {
    return RunRenameAuthorCommand(api, *target, *all, names->first, names->second);
  };
  table->push_back(std::move(command));
}
