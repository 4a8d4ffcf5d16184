#include <algorithm>
#include <filesystem>
#include <memory>

#include "quillet/batch_edit.h"
#include "quillet/command_table.h"
#include "quillet/commands.h"
#include "quillet/field_change.h"
#include "quillet/field_list.h"
#include "quillet/field_values_change.h"
#include "quillet/new_value.h"
#include "quillet/report.h"

namespace {

/// Whether the arguments from `first` on are FIELD VALUE pairs, each field
/// one the plug-in knows.
bool ArePairs(const std::vector<FieldInfo>& fields, const std::vector<std::string>& arguments, size_t first) {
  if (first >= arguments.size() || (arguments.size() - first) % 2 != 0) return false;
  for (size_t i = first; i < arguments.size(); i += 2)
    if (!FindFieldByName(fields, arguments[i])) return false;
  return true;
}

bool AllExist(const std::vector<std::string>& arguments, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::u8path(arguments[i]), ec)) return false;
  }
  return true;
}

/// Where the documents end and the FIELD VALUE pairs begin, for arguments
/// without "--": the one place that leaves pairs of known fields behind it.
/// A document named like a field can make two places fit; the one whose
/// documents all exist is taken, and with none or several the user is asked
/// for "--". Returns 0 when no place fits.
size_t PairsStart(const std::vector<FieldInfo>& fields, const std::vector<std::string>& arguments, bool* ambiguous) {
  std::vector<size_t> fits;
  for (size_t first = 1; first + 1 < arguments.size(); ++first)
    if (ArePairs(fields, arguments, first)) fits.push_back(first);
  *ambiguous = false;
  if (fits.size() <= 1) return fits.empty() ? 0 : fits[0];
  std::vector<size_t> existing;
  for (size_t first : fits)
    if (AllExist(arguments, first)) existing.push_back(first);
  if (existing.size() == 1) return existing[0];
  *ambiguous = true;
  return 0;
}

}  // namespace

int RunSetCommand(const PluginApi& api, SetRequest request) {
  std::vector<std::string>& arguments = request.target.paths;
  const size_t trailing = request.clear ? 1 : 2;
  if (arguments.size() < trailing + 1) {
    ReportMessage(request.clear ? "set: needs the documents and the field (see 'quillet set --help')"
                                : "set: needs the documents, the field and the value (see 'quillet set --help')");
    return kExitUsage;
  }
  std::vector<FieldInfo> fields = ReadFieldList(api);
  if (request.clear) {
    const std::string fieldName = arguments.back();
    const FieldInfo* field = FindFieldByName(fields, fieldName);
    if (!field && FindFieldByName(fields, arguments[arguments.size() - 2])) {
      ReportMessage("set: --clear takes no value (see 'quillet set --help')");
      return kExitUsage;
    }
    if (!field) {
      ReportFieldNotFound(fields, fieldName);
      return kExitUsage;
    }
    arguments.pop_back();
    NewValue value;
    const std::string subject = NamesOneDocument(request.target) ? arguments[0] : "";
    if (!PrepareNewValue(*field, "", subject, &value)) return kExitUsage;
    return RunBatchEdit(request.target, [&](const DocumentFile&, const std::string& edited) {
      return ChangeFieldValue(api, edited, *field, value);
    });
  }

  // The documents come first, then the FIELD VALUE pairs; "--" says where
  // the documents end when a name could be either.
  size_t first = 0;
  if (request.pathCount != SetRequest::kNoSeparator) {
    first = request.pathCount;
    if (first == 0 || first >= arguments.size() || (arguments.size() - first) % 2 != 0) {
      ReportMessage("set: takes the documents, then \"--\", then FIELD VALUE pairs (see 'quillet set --help')");
      return kExitUsage;
    }
  } else {
    bool ambiguous = false;
    first = PairsStart(fields, arguments, &ambiguous);
    if (ambiguous) {
      ReportMessage(
          "set: the documents and the fields can be told apart in more than one way; put \"--\" between the "
          "documents and the FIELD VALUE pairs");
      return kExitUsage;
    }
    if (first == 0 && FindFieldByName(fields, arguments.back())) {
      ReportMessage("set: " + arguments.back() + " has no value (see 'quillet set --help')");
      return kExitUsage;
    }
    if (first == 0) {
      // Named the way a single change would read: the last two arguments.
      // A wrong field is the likeliest mistake; an odd count the next.
      first = arguments.size() - 2;
      for (size_t i = first; i >= 1 && i < arguments.size(); i -= 2) {
        if (!FindFieldByName(fields, arguments[i])) {
          first = i;
          break;
        }
        if (i < 3) break;
      }
    }
  }
  for (size_t i = first; i < arguments.size(); i += 2) {
    if (!FindFieldByName(fields, arguments[i])) {
      ReportFieldNotFound(fields, arguments[i]);
      return kExitUsage;
    }
  }

  std::vector<std::string> paths(arguments.begin(), arguments.begin() + static_cast<std::ptrdiff_t>(first));
  std::vector<PlannedChange> changes;
  BatchTarget target = request.target;
  target.paths = paths;
  // Every mistake in the values is found before any file is looked at.
  const std::string subject = NamesOneDocument(target) ? paths[0] : "";
  for (size_t i = first; i < arguments.size(); i += 2) {
    const FieldInfo* field = FindFieldByName(fields, arguments[i]);
    for (const PlannedChange& earlier : changes) {
      if (earlier.field == field) {
        ReportProblem(field->name, "named twice; give each field one value");
        return kExitUsage;
      }
    }
    PlannedChange change{field, NewValue()};
    if (!PrepareNewValue(*field, arguments[i + 1], subject, &change.value)) return kExitUsage;
    changes.push_back(change);
  }
  if (changes.size() == 1) {
    const PlannedChange& change = changes[0];
    return RunBatchEdit(target, [&](const DocumentFile&, const std::string& edited) {
      return ChangeFieldValue(api, edited, *change.field, change.value);
    });
  }
  if (!api.setValuesW) {
    ReportMessage("the plug-in library lacks QuilletSetValuesW, which changes several fields at once");
    return kExitLibrary;
  }
  return RunBatchEdit(
      target, [&](const DocumentFile&, const std::string& edited) { return ChangeFieldValues(api, edited, changes); });
}

// The edit commands take documents and folders first and the change last,
// so that the one-document form reads as it always has.
void AddSetCommand(CLI::App* app, CommandTable* table) {
  auto set = std::make_shared<SetRequest>();
  CLI::App* setCommand = app->add_subcommand(
      "set",
      "Change fields of each document, all of a document's fields in one rewrite; dates in ISO 8601 "
      "or as 2019:03:05 11:22:33 (local time unless an offset "
      "or Z is given), choices by their text");
  setCommand
      ->add_option("arguments", set->target.paths,
                   "PATH... FIELD VALUE [FIELD VALUE...]: documents and folders, then each field (by name, "
                   "number or exiftool name) with its new value (\"\" empties a text); put -- before the "
                   "fields where a document could be taken for one")
      ->type_name("ARGUMENT");
  setCommand->footer(
      "Examples:\n"
      "  quillet set report.docx Title \"Quarterly report\"\n"
      "  quillet set report.docx Title Q3 Company \"Example Ltd\" Manager \"Ann Lee\"    (one rewrite)\n"
      "  quillet set -r letters/ Company \"Example Ltd\"\n"
      "  quillet set Title.docx Company.docx -- Title Draft   (-- ends the documents where a name could be either)\n"
      "  quillet set --dry-run a.docx \"Track changes mode\" disabled\n"
      "  quillet set a.docx CreateDate \"2019:03:05 11:22:33\"\n"
      "  quillet set --from letters.csv --dry-run     (a table as show --csv or show --json writes it)\n"
      "  quillet set a.docx Company --clear");
  setCommand
      ->add_option("--from", set->from,
                   "Apply a table as show --csv or show --json writes it: per document, the cells that differ "
                   "from its values, in one rewrite")
      ->type_name("FILE");
  setCommand->add_flag("--clear", set->clear, "Empty the field: PATH... FIELD, no value (the same as the value \"\")");
  AddBatchOptions(setCommand, &set->target);

  Command command;
  command.parsed = setCommand;
  command.needs = kNeedCatalogue | kNeedValues | kNeedSetValues;
  command.takeAfterSeparator = [set](const std::vector<std::string>& afterSeparator) {
    // With documents before "--", it marks where they end and the FIELD
    // VALUE pairs begin.
    if (!set->target.paths.empty()) set->pathCount = set->target.paths.size();
    set->target.paths.insert(set->target.paths.end(), afterSeparator.begin(), afterSeparator.end());
  };
  command.check = [set] {
    if (!set->from.empty() && (!set->target.paths.empty() || set->clear || set->target.recursive)) {
      ReportMessage("set: --from FILE takes the documents from the table; name no documents, fields or -r beside it");
      return kExitUsage;
    }
    return kExitSuccess;
  };
  command.run = [set](const PluginApi& api) {
    if (!set->from.empty()) return RunSetFromCommand(api, set->from, set->target);
    return RunSetCommand(api, *set);
  };
  table->push_back(std::move(command));
}
