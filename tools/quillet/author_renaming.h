// Renaming authors of tracked changes and comments through the plug-in's
// request for the authors field, shared by rename-author and scrub.
#pragma once

#include <string>

#include "quillet/field_list.h"
#include "quillet/field_value.h"
#include "quillet/plugin_api.h"

/// The request text that renames `oldName` to `newName`, or every author
/// when `oldName` is empty. Names hold no tab or line break.
std::u16string AuthorRenameRequest(const std::string& oldName, const std::string& newName);

/// Whether `name` can be an author's name in a request: UTF-8 that a
/// document can store, without tabs or line breaks. Reports why not, with
/// `role` ("the new author name") naming it.
bool CheckAuthorName(const std::string& name, const std::string& role);

/// What a renaming did to one document.
struct AuthorRenaming {
  int result = 0;  // the plug-in's answer
  FieldReading before, after;
  /// The field shows the authors of tracked changes only; comment authors
  /// and the document's list of people are renamed as well but no field
  /// shows them, so whether the document changed is read from the file.
  bool documentChanged = false;
};

/// Sends the request for the file `edited` (full UTF-8 path).
AuthorRenaming RenameAuthors(const PluginApi& api, const std::string& edited, const FieldInfo& authorsField,
                             const std::u16string& request);
