#include "quillet/batch_edit.h"
#include "quillet/commands.h"
#include "quillet/field_change.h"
#include "quillet/field_list.h"
#include "quillet/new_value.h"
#include "quillet/report.h"

int RunSetCommand(const PluginApi& api, SetRequest request) {
  std::vector<std::string>& arguments = request.target.paths;
  const size_t trailing = request.clear ? 1 : 2;
  if (arguments.size() < trailing + 1) {
    ReportMessage(request.clear ? "set: needs the documents and the field (see 'quillet set --help')"
                                : "set: needs the documents, the field and the value (see 'quillet set --help')");
    return kExitUsage;
  }
  std::vector<FieldInfo> fields = ReadFieldList(api);
  const std::string fieldName = arguments[arguments.size() - trailing];
  const std::string valueText = request.clear ? "" : arguments.back();
  const FieldInfo* field = FindFieldByName(fields, fieldName);
  if (!field && request.clear && FindFieldByName(fields, arguments[arguments.size() - 2])) {
    ReportMessage("set: --clear takes no value (see 'quillet set --help')");
    return kExitUsage;
  }
  if (!field) {
    ReportProblem(fieldName, "no such field (see 'quillet fields')");
    return kExitUsage;
  }
  arguments.resize(arguments.size() - trailing);
  NewValue value;
  // Every mistake in the value is found before any file is looked at.
  const std::string subject = NamesOneDocument(request.target) ? arguments[0] : "";
  if (!PrepareNewValue(*field, valueText, subject, &value)) return kExitUsage;
  return RunBatchEdit(request.target, [&](const DocumentFile&, const std::string& edited) {
    return ChangeFieldValue(api, edited, *field, value);
  });
}
