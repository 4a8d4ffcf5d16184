/*
 * Builds the authors field's rename request, sends it to the plug-in for one file, and records the
 * field before and after along with whether the file's bytes changed. CheckAuthorName is meant to
 * pass both names before AuthorRenameRequest joins them with tabs.
 */
#include "quillet/author_renaming.h"

#include "quillet/field_change.h"
#include "quillet/package_check.h"
#include "quillet/report.h"
#include "quillet/utf16.h"
#include "quillet/value_text.h"

std::u16string AuthorRenameRequest(const std::string& oldName, const std::string& newName) {
  // The line form, since the plain "OLD|NEW" form splits at the first bar
  // and either name may hold one.
  if (oldName.empty()) return Utf8ToUtf16("ALL\t" + newName);
  return Utf8ToUtf16("PAIR\t" + oldName + "\t" + newName);
}

AuthorRenaming RenameAuthors(const PluginApi& api, const std::string& edited, const FieldInfo& authorsField,
                             const std::u16string& request) {
  AuthorRenaming renaming;
  const std::u16string file = Utf8ToUtf16(edited);
  std::string bytesBefore, bytesAfter;
  const bool readBefore = ReadDocumentBytes(edited, &bytesBefore);
  renaming.before = ReadFieldValue(api, file, authorsField);
  std::u16string value = request;
  renaming.result = api.setValueW(file.c_str(), authorsField.index, 0, ft_stringw, value.data(), kSetFlags);
  // On refusal, `after` stays empty and `documentChanged` stays false.
  if (renaming.result != ft_setsuccess) return renaming;
  renaming.after = ReadFieldValue(api, file, authorsField);
  // If either read fails, the document counts as changed rather than unchanged.
  renaming.documentChanged = !readBefore || !ReadDocumentBytes(edited, &bytesAfter) || bytesAfter != bytesBefore;
  return renaming;
}

bool CheckAuthorName(const std::string& name, const std::string& role) {
  const std::string problem = ValueTextProblem(name);
  if (!problem.empty()) {
    ReportMessage(role + ": " + problem);
    return false;
  }
  // A tab or line break would split the request's fields or lines.
  if (name.find_first_of("\t\r\n") != std::string::npos) {
    ReportProblem(name, "an author name cannot hold tabs or line breaks");
    return false;
  }
  return true;
}
