#include "analysis/field_index.h"
#include "quillet/author_renaming.h"
#include "quillet/batch_edit.h"
#include "quillet/commands.h"
#include "quillet/field_change.h"
#include "quillet/field_list.h"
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

/// A step that failed after others succeeded leaves a document partly
/// scrubbed; the message says how far it got.
DocumentEdit Stopped(DocumentEdit failure, const std::vector<std::string>& done) {
  if (!done.empty()) failure.text += "; scrubbed before that: " + Joined(done);
  return failure;
}

DocumentEdit Scrub(const PluginApi& api, const std::string& edited, const ScrubFields& fields,
                   const std::string& authorName, bool dates) {
  std::vector<std::string> done;
  // The word processor keeps personal data out on its next save only when
  // asked to; a setting that already removes dates as well is kept. It
  // comes first: a document without settings refuses it, and then nothing
  // else may have been changed yet.
  const FieldInfo& anonymisation = *fields.anonymisation;
  const FieldReading current = ReadFieldValue(api, Utf8ToUtf16(edited), anonymisation);
  const bool datesAlready =
      current.text == anonymisation.choices[kDatesOnly] || current.text == anonymisation.choices[kPersonalAndDates];
  NewValue setting;
  setting.fieldType = ft_multiplechoice;
  setting.choice = anonymisation.choices[dates || datesAlready ? kPersonalAndDates : kPersonalOnly];
  setting.rejected = "the setting was not accepted";
  DocumentEdit kept = ChangeFieldValue(api, edited, anonymisation, setting);
  if (kept.result == DocumentEdit::kFailed) {
    kept.text += "; nothing was scrubbed";
    return kept;
  }
  if (kept.result == DocumentEdit::kChanged) done.push_back(kept.text);

  for (const FieldInfo* field : fields.people) {
    NewValue empty;
    empty.fieldType = ft_stringw;
    empty.rejected = "the value was not accepted";
    DocumentEdit edit = ChangeFieldValue(api, edited, *field, empty);
    if (edit.result == DocumentEdit::kFailed) return Stopped(edit, done);
    if (edit.result == DocumentEdit::kChanged) done.push_back(edit.text);
  }

  const AuthorRenaming renaming = RenameAuthors(api, edited, *fields.authors, AuthorRenameRequest("", authorName));
  if (renaming.result != ft_setsuccess) {
    return Stopped(RefusedChange(edited, *fields.authors, renaming.result, "the renaming was not accepted"), done);
  }
  const std::string was = Shown(renaming.before, *fields.authors), now = Shown(renaming.after, *fields.authors);
  if (was != now) {
    done.push_back(fields.authors->name + ": " + was + " -> " + now);
  } else if (renaming.documentChanged) {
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
