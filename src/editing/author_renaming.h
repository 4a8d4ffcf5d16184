// Renaming the authors of tracked changes and comments in every word part.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "editing/staged_package.h"

/// A renaming request in plain names (UTF-8).
struct AuthorRenaming {
  std::vector<std::pair<std::string, std::string>> pairs;  ///< old name -> new name, both non-empty
  std::string allAuthorsName;                              ///< for every value no pair names
};

/// Replaces the values of attribute `name` inside start tags; true when the
/// text changed. A text that cannot be tokenised to its end stays as it was,
/// and *failed (when given) says so.
bool ReplaceAttributeValues(std::string* text, const std::string& name, const AuthorRenaming& renaming,
                            bool* failed = nullptr);

/// Renames in every word part as staged so far and stages the parts that
/// change; kUnchanged when no name had to change, kFailed (nothing staged)
/// when the package cannot be opened or a word part cannot be tokenised.
ChangeResult StageAuthorRenaming(StagedPackage* package, const AuthorRenaming& renaming);
