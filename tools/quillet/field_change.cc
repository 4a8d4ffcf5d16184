#include "quillet/field_change.h"

#include "analysis/field_parts.h"
#include "quillet/package_check.h"
#include "quillet/scratch_copy.h"
#include "quillet/utf16.h"

namespace {

/// The package part that holds a field, by its usual name, as the plug-in's
/// field table places it; the package's relationships say where it is
/// (DocumentChangeProblem follows them). The authors live in every word
/// part and have none.
const char* PartHoldingField(int index) { return index >= 0 && index < kFieldCount ? kFieldParts[index] : nullptr; }

}  // namespace

std::string Shown(const FieldReading& value, const FieldInfo& field) {
  std::string text = DisplayText(value, field);
  return text.empty() ? "(empty)" : text;
}

const FieldInfo* FieldWithIndex(const std::vector<FieldInfo>& fields, int index) {
  for (const FieldInfo& field : fields)
    if (field.index == index) return &field;
  return nullptr;
}

DocumentEdit RefusedChange(const std::string& edited, const FieldInfo& field, int result, const std::string& rejected) {
  DocumentEdit edit;
  edit.result = DocumentEdit::kFailed;
  switch (result) {
    // Refusals of the field or the value would be the same for any
    // document: the command line asked for something impossible.
    case ft_notsupported:
      edit.text = field.name + ": this field cannot be changed";
      edit.refusedForAll = true;
      break;
    case ft_fieldempty:
      edit.text = field.name + ": " + rejected;
      edit.refusedForAll = true;
      break;
    case ft_fileerror: {
      edit.fileError = true;
      // The plug-in answers only that it failed; the file may tell why.
      const std::string why = DocumentChangeProblem(ScratchCopy::DocumentOf(edited), PartHoldingField(field.index));
      edit.text =
          field.name + ": the file could not be changed; it is left as it was" + (why.empty() ? "" : " (" + why + ")");
      break;
    }
    default:
      edit.text = field.name + ": the plug-in answered " + std::to_string(result);
      break;
  }
  return edit;
}

DocumentEdit ChangeFieldValue(const PluginApi& api, const std::string& edited, const FieldInfo& field, NewValue value) {
  const std::u16string file = Utf8ToUtf16(edited);
  const FieldReading before = ReadFieldValue(api, file, field);
  if (IsCurrentValue(before, value)) {
    // Rewriting would change nothing but the file's time and identity.
    return {DocumentEdit::kUnchanged, field.name + ": " + Shown(before, field) + " (unchanged)"};
  }
  const int result = api.setValueW(file.c_str(), field.index, 0, value.fieldType, value.Data(), kSetFlags);
  if (result != ft_setsuccess) return RefusedChange(edited, field, result, value.rejected);
  const std::string was = Shown(before, field), now = Shown(ReadFieldValue(api, file, field), field);
  // A value that was written and reads the same is said to be written.
  return {DocumentEdit::kChanged,
          field.name + ": " + (was == now ? now + " (written; it reads as before)" : was + " -> " + now)};
}
