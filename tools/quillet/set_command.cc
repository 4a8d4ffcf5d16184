#include <algorithm>
#include <filesystem>

#include "quillet/batch_edit.h"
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
