#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>

#include "contract/field_index.h"
#include "quillet/author_renaming.h"
#include "quillet/batch_edit.h"
#include "quillet/command_table.h"
#include "quillet/commands.h"
#include "quillet/field_change.h"
#include "quillet/field_list.h"
#include "quillet/field_value.h"
#include "quillet/joined.h"
#include "quillet/new_value.h"
#include "quillet/package_check.h"
#include "quillet/report.h"
#include "quillet/scratch_copy.h"
#include "quillet/utf16.h"

namespace {

// The people a document names in the fields the plug-in can empty: Author,
// Last saved by, Manager and Company, in the order they are emptied.
constexpr int kPeopleFields[] = {FIELD_AUTHOR, FIELD_LAST_SAVED_BY, FIELD_MANAGER, FIELD_COMPANY};

// The anonymisation choices by their place in the field's list, so that a
// translated list is read as well: none, personal information, date and
// time, both.
constexpr size_t kAnonymisationChoices = 4;
constexpr size_t kPersonalOnly = 1;
constexpr size_t kDatesOnly = 2;
constexpr size_t kPersonalAndDates = 3;

struct ScrubFields {
  std::vector<const FieldInfo*> people;
  const FieldInfo* authors = nullptr;
  const FieldInfo* anonymisation = nullptr;
};

// The initials comment authors get: the first letter of each word of the name.
std::string InitialsOfName(const std::string& name) {
  std::string initials;
  bool wordStart = true;
  for (size_t i = 0; i < name.size();) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    const size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    if (c == ' ' || c == '\t') {
      wordStart = true;
    } else if (wordStart) {
      initials += name.substr(i, length);
      wordStart = false;
    }
    i += length;
  }
  return initials;
}

/// One step of a scrub: the value a field gets, and what it showed before.
struct ScrubStep {
  const FieldInfo* field;
  NewValue value;
  FieldReading before;
};

/// "Field: old -> new" for a step the plug-in applied, as a single change
/// says it.
std::string AppliedStep(const PluginApi& api, const std::u16string& file, const ScrubStep& step) {
  const std::string was = Shown(step.before, *step.field);
  const std::string now = Shown(ReadFieldValue(api, file, *step.field), *step.field);
  return step.field->name + ": " + (was == now ? now + " (written; it reads as before)" : was + " -> " + now);
}

// The plug-in's report of the removal: what it removed by group, the content
// it kept, remarks, and why it failed.
struct ScrubReport {
  std::vector<std::string> removed, kept, notes;
  std::string failure;
};

ScrubReport ParseReport(const std::u16string& text) {
  ScrubReport report;
  const nlohmann::json json = nlohmann::json::parse(Utf16ToUtf8(text), nullptr, false);
  if (!json.is_object()) {
    report.failure = "the plug-in's report could not be read";
    return report;
  }
  if (json.contains("removed") && json["removed"].is_object()) {
    for (const auto& [group, count] : json["removed"].items())
      report.removed.push_back(group + " (" + std::to_string(count.get<long long>()) + ")");
  }
  for (const char* key : {"kept", "notes"}) {
    if (!json.contains(key) || !json[key].is_array()) continue;
    for (const auto& item : json[key]) (key[0] == 'k' ? report.kept : report.notes).push_back(item.get<std::string>());
  }
  if (json.contains("failure") && json["failure"].is_string()) report.failure = json["failure"].get<std::string>();
  return report;
}

// The plug-in's failure for a removal staged but not written.
const char kNotWritten[] = "the document could not be written";

int ScrubOptionBits(const ScrubRequest& request) {
  return (request.dates ? kScrubOptionDates : 0) | (request.properties ? kScrubOptionProperties : 0) |
         (request.comments ? kScrubOptionComments : 0) | (request.acceptChanges ? kScrubOptionAcceptChanges : 0);
}

// Every step of a document goes to the plug-in in one call, with the
// removal of everything no field reaches: it writes them all with one
// rewrite or none of them, so a stop or a failure can never leave a document
// scrubbed half-way.
DocumentEdit Scrub(const PluginApi& api, const std::string& edited, const ScrubFields& fields,
                   const ScrubRequest& request) {
  const std::u16string file = Utf8ToUtf16(edited);
  std::vector<ScrubStep> steps;
  // The word processor keeps personal data out on its next save only when
  // asked to; a setting that already removes dates as well is kept.
  const FieldInfo& anonymisation = *fields.anonymisation;
  ScrubStep setting{&anonymisation, NewValue(), ReadFieldValue(api, file, anonymisation)};
  const bool datesAlready = setting.before.text == anonymisation.choices[kDatesOnly] ||
                            setting.before.text == anonymisation.choices[kPersonalAndDates];
  setting.value.fieldType = ft_multiplechoice;
  setting.value.choice = anonymisation.choices[request.dates || datesAlready ? kPersonalAndDates : kPersonalOnly];
  setting.value.rejected = "the setting was not accepted";
  // A field that holds its value already is left out, as every edit
  // command leaves it: some fields are written even when they would not
  // change, and a document with nothing to remove is not rewritten.
  if (!IsCurrentValue(setting.before, setting.value)) steps.push_back(setting);
  for (const FieldInfo* field : fields.people) {
    ScrubStep empty{field, NewValue(), ReadFieldValue(api, file, *field)};
    empty.value.fieldType = ft_stringw;
    empty.value.rejected = "the value was not accepted";
    if (!IsCurrentValue(empty.before, empty.value)) steps.push_back(empty);
  }
  // The renaming always goes along: the authors of comments and the list of
  // people have no field that would show whether it has work to do.
  ScrubStep renaming{fields.authors, NewValue(), ReadFieldValue(api, file, *fields.authors)};
  renaming.value.fieldType = ft_stringw;
  renaming.value.text = AuthorRenameRequest("", request.authorName);
  renaming.value.rejected = "the renaming was not accepted";
  steps.push_back(renaming);

  const std::u16string initials = Utf8ToUtf16(InitialsOfName(request.authorName));
  std::u16string reportText(1 << 16, u'\0');
  std::vector<QuilletFieldChange> changes;
  auto call = [&] {
    changes.clear();
    for (ScrubStep& step : steps)
      changes.push_back({step.field->index, 0, step.value.fieldType, step.value.Data(), 0, 0});
    std::fill(reportText.begin(), reportText.end(), u'\0');
    return api.scrubW(file.c_str(), changes.data(), static_cast<int>(changes.size()), ScrubOptionBits(request),
                      initials.c_str(), &reportText[0], static_cast<int>(reportText.size()));
  };
  int result = call();
  bool settingLeftOut = false;
  bool onlySettingRefused = result != ft_setsuccess && !steps.empty() && steps.front().field == &anonymisation &&
                            changes.front().result != ft_setsuccess;
  for (size_t i = 1; i < changes.size(); ++i)
    onlySettingRefused = onlySettingRefused && changes[i].result == ft_setsuccess;
  if (onlySettingRefused) {
    // A package whose settings cannot be made (its relationships name a
    // settings part it lacks) is still scrubbed of everything else.
    steps.erase(steps.begin());
    settingLeftOut = true;
    result = call();
  }
  ScrubReport report = ParseReport(reportText.substr(0, reportText.find(u'\0')));
  if (result != ft_setsuccess) {
    size_t first = 0;
    while (first + 1 < changes.size() && changes[first].result == ft_setsuccess) ++first;
    DocumentEdit failed;
    if (changes.empty() || changes[first].result == ft_setsuccess) {
      failed.result = DocumentEdit::kFailed;
      failed.fileError = true;
      // A removal that could not be written meets what stops any change:
      // the file may tell why.
      const std::string why =
          report.failure == kNotWritten ? DocumentChangeProblem(ScratchCopy::DocumentOf(edited)) : std::string();
      failed.text = report.failure.empty() ? std::string("the document could not be scrubbed") : report.failure;
      if (!why.empty()) failed.text += " (" + why + ")";
    } else {
      const ScrubStep& step = steps[first];
      failed = RefusedChange(edited, *step.field, changes[first].result, step.value.rejected);
    }
    failed.text += "; nothing was scrubbed";
    return failed;
  }

  std::vector<std::string> done;
  for (size_t i = 0; i + 1 < steps.size(); ++i) done.push_back(AppliedStep(api, file, steps[i]));
  const FieldInfo& authors = *fields.authors;
  const std::string was = Shown(renaming.before, authors), now = Shown(ReadFieldValue(api, file, authors), authors);
  if (was != now) {
    done.push_back(authors.name + ": " + was + " -> " + now);
  } else if (changes.back().written) {
    done.push_back("authors of comments and the list of people -> " + request.authorName);
  }
  if (!report.removed.empty()) done.push_back("removed: " + Joined(report.removed, ", "));

  std::vector<std::string> said;
  if (settingLeftOut)
    said.push_back("the word processor's own removal flag could not be set (no settings part can be made)");
  if (!report.kept.empty()) said.push_back("kept: " + Joined(report.kept, ", "));
  for (const std::string& note : report.notes) said.push_back(note);

  if (done.empty()) {
    said.insert(said.begin(), "nothing to remove (unchanged)");
    return {DocumentEdit::kUnchanged, Joined(said, "; ")};
  }
  for (const std::string& line : said) done.push_back(line);
  return {DocumentEdit::kChanged, Joined(done, "; ")};
}

}  // namespace

int RunScrubCommand(const PluginApi& api, const ScrubRequest& request) {
  if (request.authorName.empty()) {
    ReportMessage("scrub: the author name is empty");
    return kExitUsage;
  }
  if (!CheckAuthorName(request.authorName, "the author name")) return kExitUsage;
  std::vector<FieldInfo> catalogue = ReadFieldList(api);
  ScrubFields fields;
  for (int index : kPeopleFields) fields.people.push_back(FieldWithIndex(catalogue, index));
  fields.authors = FieldWithIndex(catalogue, FIELD_TRACKED_CHANGES_AUTHORS);
  fields.anonymisation = FieldWithIndex(catalogue, FIELD_ANONYMISATION);
  bool complete =
      fields.authors && fields.anonymisation && fields.anonymisation->choices.size() == kAnonymisationChoices;
  for (const FieldInfo* field : fields.people) complete = complete && field;
  if (!complete) {
    ReportMessage("the plug-in lacks the fields scrub changes");
    return kExitLibrary;
  }
  return RunBatchEdit(request.target, [&](const DocumentFile&, const std::string& edited) {
    return Scrub(api, edited, fields, request);
  });
}

void AddScrubCommand(CLI::App* app, CommandTable* table) {
  auto scrub = std::make_shared<ScrubRequest>();
  CLI::App* scrubCommand = app->add_subcommand(
      "scrub",
      "Remove the personal data that is metadata (people fields, custom properties and custom XML data, paths, "
      "document variables, account ids, initials, editors, picture metadata), give every author of tracked changes "
      "and comments one name, and have the word processor keep personal information out; comments, tracked "
      "changes, hidden text and links are reported and kept");
  scrubCommand->add_option("paths", scrub->target.paths, "Documents and folders")->required()->type_name("PATH");
  scrubCommand->footer(
      "Examples:\n"
      "  quillet scrub -r outgoing/\n"
      "  quillet scrub --author \"Example Ltd\" --dates --dry-run outgoing/offer.docx\n"
      "  quillet scrub --comments --accept-changes final.docx");
  scrubCommand->add_option("--author", scrub->authorName, "The name every author gets (default: Author)")
      ->type_name("NAME");
  scrubCommand->add_flag("--dates", scrub->dates,
                         "Remove the dates of tracked changes and comments, the created, modified and printed dates "
                         "and the editing time too");
  scrubCommand->add_flag("--properties", scrub->properties,
                         "Empty Title, Subject, Keywords, Comments, Category and Status too");
  scrubCommand->add_flag("--comments", scrub->comments, "Remove every comment, with its ranges and references");
  scrubCommand->add_flag("--accept-changes", scrub->acceptChanges, "Accept every tracked change");
  AddBatchOptions(scrubCommand, &scrub->target);
  Command command;
  command.parsed = scrubCommand;
  command.needs = kNeedCatalogue | kNeedValues | kNeedSetValues | kNeedScrub;
  command.run = [scrub](const PluginApi& api) { return RunScrubCommand(api, *scrub); };
  table->push_back(std::move(command));
}
