#include "plugin/field_catalogue.h"

#include "plugin/host_interface.h"

namespace {
constexpr int kEditable = contflags_edit;
constexpr int kDialog = contflags_edit | contflags_fieldedit;
}  // namespace

const FieldDescriptor FieldCatalogue[kFieldCount] = {
    {"Title", "", ft_stringw, kEditable},
    {"Subject", "", ft_stringw, kEditable},
    {"Author", "", ft_stringw, kEditable},
    {"Manager", "", ft_stringw, kEditable},
    {"Company", "", ft_stringw, kEditable},
    {"Keywords", "", ft_stringw, kEditable},
    {"Comments", "", ft_stringw, kEditable},
    {"Hyperlink base", "", ft_stringw, kEditable},
    {"Template", "", ft_stringw, 0},
    {"Created", "", ft_datetime, kEditable},
    {"Modified", "", ft_datetime, kEditable},
    {"Printed", "", ft_datetime, kEditable},
    {"Last saved by", "", ft_stringw, kEditable},
    {"Revision number", "", ft_numeric_32, kEditable},
    {"Total editing time", "min", ft_numeric_32, kEditable},
    {"Pages", "", ft_numeric_32, 0},
    {"Paragraphs", "", ft_numeric_32, 0},
    {"Lines", "", ft_numeric_32, 0},
    {"Words", "", ft_numeric_32, 0},
    {"Characters", "", ft_numeric_32, 0},
    {"Compatibility mode", "", ft_boolean, 0},
    {"Hidden text", "", ft_boolean, 0},
    {"Number of comments", "", ft_numeric_32, 0},
    {"Document protection", "", ft_stringw, kDialog},
    {"Auto update styles", "Yes|No", ft_multiplechoice, kEditable},
    {"Anonymisation", "No|Personal information|Date and time|Personal information, Date and time",
     ft_multiplechoice, kEditable},
    {"Contains tracked changes", "", ft_boolean, 0},
    {"Track changes mode", "Enabled|Disabled", ft_multiplechoice, kEditable},
    {"Tracked changes authors", "", ft_stringw, kDialog},
    {"Total revisions", "", ft_numeric_32, 0},
    {"Total insertions", "", ft_numeric_32, 0},
    {"Total deletions", "", ft_numeric_32, 0},
    {"Total moves", "", ft_numeric_32, 0},
    {"Total formatting changes", "", ft_numeric_32, 0},
};

const FieldDescriptor* FindField(int fieldIndex) {
  if (static_cast<unsigned>(fieldIndex) >= static_cast<unsigned>(kFieldCount)) return nullptr;
  return &FieldCatalogue[fieldIndex];
}
