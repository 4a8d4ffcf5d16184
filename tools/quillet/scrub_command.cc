#include "analysis/field_index.h"
#include "quillet/author_renaming.h"
#include "quillet/batch_edit.h"
#include "quillet/commands.h"
#include "quillet/field_change.h"
#include "quillet/field_list.h"
#include "quillet/field_value.h"
#include "quillet/new_value.h"
#include "quillet/report.h"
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

std::string Joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : "; ") + part;
  return text;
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

// Every step of a document goes to the plug-in in one call, which writes
// them all with one rewrite or none of them: a stop or a failure can never
// leave a document scrubbed half-way.
DocumentEdit Scrub(const PluginApi& api, const std::string& edited, const ScrubFields& fields,
                   const std::string& authorName, bool dates) {
  const std::u16string file = Utf8ToUtf16(edited);
  std::vector<ScrubStep> steps;
  // The word processor keeps personal data out on its next save only when
  // asked to; a setting that already removes dates as well is kept.
  const FieldInfo& anonymisation = *fields.anonymisation;
  ScrubStep setting{&anonymisation, NewValue(), ReadFieldValue(api, file, anonymisation)};
  const bool datesAlready = setting.before.text == anonymisation.choices[kDatesOnly] ||
                            setting.before.text == anonymisation.choices[kPersonalAndDates];
  setting.value.fieldType = ft_multiplechoice;
  setting.value.choice = anonymisation.choices[dates || datesAlready ? kPersonalAndDates : kPersonalOnly];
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
  renaming.value.text = AuthorRenameRequest("", authorName);
  renaming.value.rejected = "the renaming was not accepted";
  steps.push_back(renaming);

  std::vector<QuilletFieldChange> changes;
  for (ScrubStep& step : steps)
    changes.push_back({step.field->index, 0, step.value.fieldType, step.value.Data(), 0, 0});
  const int result = api.setValuesW(file.c_str(), changes.data(), static_cast<int>(changes.size()), 0);
  if (result != ft_setsuccess) {
    // The first change the plug-in did not take says why.
    size_t first = 0;
    while (first + 1 < changes.size() && changes[first].result == ft_setsuccess) ++first;
    const ScrubStep& step = steps[first];
    DocumentEdit failed =
        RefusedChange(edited, *step.field, changes[first].result != ft_setsuccess ? changes[first].result : result,
                      step.value.rejected);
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
    done.push_back("authors of comments and the list of people -> " + authorName);
  }

  if (done.empty()) return {DocumentEdit::kUnchanged, "nothing to remove (unchanged)"};
  return {DocumentEdit::kChanged, Joined(done)};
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
    return Scrub(api, edited, fields, request.authorName, request.dates);
  });
}
