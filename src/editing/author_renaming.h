// Renaming the authors of tracked changes and comments in every word part.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct AuthorRenaming {
  std::vector<std::pair<std::string, std::string>> pairs;  ///< old name -> new name, both non-empty
  std::string allAuthorsName;                              ///< for every value no pair names
};

/// Parses the simple ("old|new") or structured ("PAIR\t..", "ALL\t..") request.
void ParseRenameRequest(const std::u16string& request, AuthorRenaming* renaming);

/// Replaces the values of attribute `name` inside start tags; true when the
/// text changed. A text that cannot be tokenised to its end stays as it was,
/// and *failed (when given) says so.
bool ReplaceAttributeValues(std::string* text, const std::string& name, const AuthorRenaming& renaming,
                            bool* failed = nullptr);

/// Renames in all word parts with one rewrite; true when rewritten or nothing
/// had to change, false (nothing written) when a word part cannot be tokenised.
bool RenameRevisionAuthors(const std::string& path, const AuthorRenaming& renaming);
